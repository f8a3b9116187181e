#!/usr/bin/env python3
"""Runs Kuvelo's benchmarks and measurements and prints one table of ratios.

Every figure is a ratio against a baseline measured in the same run:

- The whole wallpaper minute of the real program on a real X server (Xvfb,
  Openbox): the program's CPU and the X server's CPU (less an idle control
  server of the same size), against ImageMagick's convert drawing two lines
  into the same picture and feh --bg-center or hsetroot -center putting it on
  the root; and through GSettings on the keyfile store against convert and
  gsettings set. At 1920 x 1080 and 3840 x 2160; the X server's cost after the
  first minute against the first on a 4096 x 4096 screen.
- The bytes forced to the disk per minute for "Kuvelo.bmp" (strace counts the
  sync calls on it, a nameless file named by the link it gets next, beside
  those on the files that must be synced) and the tick's wall time from the
  same trace.
- Idle CPU per minute, the ticks included, against xclock and oclock, which
  also update once a minute; resident memory after start against a minimal
  Qt window in the same font.
- In process (kuvelo_bench): the window's tick on a 4096 px picture against
  the same hands on a 256 px one; the figure interpreter against QPainter
  drawing the same primitives, repeated and randomly interleaved, as a median
  ratio; many ticks for growth.

The programs run under libfaketime with a wall clock that starts just before
a full minute (the monotonic clock is left alone, so Qt's timers keep real
time), so even --quick holds minute marks.
"""

import argparse
import ctypes
import datetime
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

LEAD_SECONDS = 20        # from the start to the first minute mark
MARK_WINDOW = (-3.0, 5.0)  # around a mark: the tick and its follow-up redraw
# The idle span: whole minutes, so that it holds as many of Kuvelo's minute
# marks as of the real ones xclock and oclock draw at.
IDLE_HEAD, IDLE_TAIL = 10, 50
FAKE_START = (10, 7)     # the programs start at 10:07:(60 - LEAD)
CONVERT = "/usr/bin/convert"  # ImageMagick itself, not a wrapper on the PATH
SIZES = {"1080p": (1920, 1080), "4K": (3840, 2160)}
BIG_SCREEN = (4096, 4096)


def _die_with_parent():
    # PR_SET_PDEATHSIG: a child this script started ends with it, even when
    # the script itself is killed and cannot clean up.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM, 0, 0, 0)


def spawn(argv, **kwargs):
    """Popen for every long-lived child of the run."""
    return subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)


def log(text):
    print(text, file=sys.stderr, flush=True)


def find_faketime():
    for d in ("/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/faketime", "/usr/lib64/faketime"):
        lib = Path(d) / "libfaketime.so.1"
        if lib.exists():
            return str(lib)
    raise RuntimeError("libfaketime not found (Debian package faketime)")


# --- In-process benchmarks --------------------------------------------------

def run_kuvelo_bench(build, args, name):
    out = Path(build) / f"bench-{name}.json"
    with open(Path(build) / f"bench-{name}-console.txt", "w") as console:
        subprocess.run([str(Path(build) / "bench" / "kuvelo_bench"), f"--benchmark_out={out}",
                        "--benchmark_out_format=json"] + args,
                       check=True, stdout=console, stderr=subprocess.STDOUT, timeout=1800)
    return json.loads(out.read_text())["benchmarks"]


def bench_name(b):
    return "/".join(p for p in b.get("run_name", b["name"]).split("/")
                    if not p.startswith(("min_time:", "iterations:", "repeats:", "real_time")))


def ms_of(b):
    return b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]


def run_benchmarks(build, quick):
    log("in process: ticks and growth ...")
    results = {}
    for b in run_kuvelo_bench(build, ["--benchmark_filter=BM_Tick"], "tick"):
        results[bench_name(b)] = b
    reps = 5 if quick else 15
    log(f"in process: the interpreter, {reps} repetitions randomly interleaved ...")
    runs = {}
    for b in run_kuvelo_bench(build, ["--benchmark_filter=BM_Interpreter|BM_DirectPainter",
                                      f"--benchmark_repetitions={reps}",
                                      "--benchmark_enable_random_interleaving=true",
                                      "--benchmark_min_time=0.05"], "figures"):
        if b.get("run_type") == "iteration":
            runs.setdefault(bench_name(b), []).append(ms_of(b))
    return results, runs


# --- Processes and their CPU ------------------------------------------------

def cpu_seconds(pid):
    """On-CPU time of every thread of the process, from the scheduler (ns)."""
    total = 0
    try:
        for task in Path(f"/proc/{pid}/task").iterdir():
            try:
                total += int((task / "schedstat").read_text().split()[0])
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
    except FileNotFoundError:
        pass
    return total / 1e9


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


PRIVATE_BUS = Path(__file__).resolve().parent.parent / "tests" / "support" / "private-session-bus.conf"


class Display:
    """Xvfb of a given size on a free display, Openbox, a private session bus
    and scratch home and XDG folders of its own."""

    def __init__(self, work, name, size, attempts=6):
        self.name = name
        self.size = size
        self.home = Path(work) / name
        self.home.mkdir(parents=True)
        for attempt in range(attempts):
            self.procs = []
            try:
                self._start()
                return
            except BaseException as e:
                self.close()
                if attempt == attempts - 1 or not isinstance(e, Exception):
                    raise

    def _start(self):
        r, w = os.pipe()
        width, height = self.size
        self.xvfb = spawn(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(self.xvfb)
        os.close(w)
        ready, _, _ = select.select([r], [], [], 15)
        if not ready:
            raise RuntimeError("Xvfb did not start")
        number = os.read(r, 64).decode().strip()
        os.close(r)
        dirs = {}
        for key, sub in (("XDG_RUNTIME_DIR", "runtime"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
            path = self.home / f"{sub}-{number}"
            path.mkdir(mode=0o700, exist_ok=True)
            dirs[key] = str(path)
        keep = ("PATH", "LANG", "LC_ALL", "TZ")
        self.env = {k: v for k, v in os.environ.items() if k in keep}
        self.env.update(dirs, HOME=str(self.home), DISPLAY=f":{number}", QT_QPA_PLATFORM="xcb")
        self._wait_for("Xvfb", lambda: subprocess.run(["xprop", "-root"], env=self.env,
                                                      capture_output=True).returncode == 0)
        bus = spawn(["dbus-daemon", f"--config-file={PRIVATE_BUS}", f"--address=unix:dir={dirs['XDG_RUNTIME_DIR']}",
                     "--nofork", "--print-address=1"],
                               env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(bus)
        ready, _, _ = select.select([bus.stdout], [], [], 10)
        if not ready:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        wm_log = open(self.home / f"openbox-{number}.log", "w")
        self.procs.append(spawn(["openbox", "--sm-disable"], env=self.env,
                                           stdout=wm_log, stderr=subprocess.STDOUT))
        self._wait_for("openbox", lambda: b"window" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True).stdout)

    def _wait_for(self, what, ready, seconds=8):
        deadline = time.time() + seconds
        while not ready():
            if time.time() > deadline or self.xvfb.poll() is not None:
                raise RuntimeError(f"{what} did not start on {self.env['DISPLAY']}")
            time.sleep(0.1)

    def x_cpu(self):
        return cpu_seconds(self.xvfb.pid)

    def close(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.procs = []


class Program:
    """A program on a display of its own, its CPU and its server's sampled."""

    def __init__(self, name, argv, cwd, display, env=None, log_file=None):
        self.name = name
        self.display = display
        out = open(log_file, "w") if log_file else subprocess.DEVNULL
        self.proc = spawn(argv, cwd=cwd, env={**display.env, **(env or {})},
                                     stdout=out, stderr=subprocess.STDOUT)
        self.samples = []  # (wall, program cpu, server cpu)

    @property
    def pid(self):
        return self.proc.pid

    def sample(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"{self.name} ended during the measurement")
        self.samples.append((time.time(), cpu_seconds(self.pid), self.display.x_cpu()))

    def between(self, start, end):
        """(program cpu, server cpu) from the last sample at or before start to
        the first at or after end."""
        before = [s for s in self.samples if s[0] <= start]
        after = [s for s in self.samples if s[0] >= end]
        a, b = before[-1], after[0]
        return b[1] - a[1], b[2] - a[2], b[0] - a[0]

    def terminate(self):
        if self.proc.poll() is None:
            self.proc.terminate()

    def stop(self):
        self.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


# --- Kuvelo set up in a scratch program directory ---------------------------

def env_ini(mode, picture=None, schedule_to_wallpaper=False):
    lines = ["[Default]", "SectName=Default"]
    if picture:
        lines += [f"PicPath={picture.parent}/", f"PaName={picture.name}"]
        w, h = picture_size(picture)
        lines += [f"MX={w // 2}", f"MY={h // 2}", f"HX={w // 2}", f"HY={h // 2}", "HHSize=500", "MHSize=500"]
    lines.append(f"ClockMode={mode}")
    if schedule_to_wallpaper:
        # Normal from midnight until 10:08, the wallpaper after: the first
        # minute mark moves the clock onto the desktop.
        lines += ["CheckOn=1", "CheckTime00=0", f"CheckTime01={FAKE_START[0] * 60 + FAKE_START[1] + 1}"]
    return ("\r\n".join(lines) + "\r\n").encode()


_sizes = {}


def picture_size(path):
    return _sizes[str(path)]


def make_picture(path, size):
    w, h = size
    subprocess.run([CONVERT, "-size", f"{w}x{h}", "gradient:#3060a0-#f0c080", "-swirl", "90",
                    f"BMP3:{path}"], check=True, timeout=120)
    _sizes[str(path)] = size


def program_dir(work, name, kuvelo, ini):
    d = Path(work) / "programs" / name
    d.mkdir(parents=True)
    shutil.copy2(kuvelo, d / "kuvelo")
    (d / "Env.ini").write_bytes(ini)
    return d


def fake_clock(faketime_lib, started):
    """Environment for a wall clock that read 10:07:(60 - LEAD) at `started`,
    so that its full minutes come LEAD seconds after it and every 60 s on."""
    h, m = FAKE_START
    now = datetime.datetime(2026, 12, 23, h, m) + datetime.timedelta(
        seconds=60 - LEAD_SECONDS + round(time.time() - started))
    return {"LD_PRELOAD": faketime_lib, "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "FAKETIME": now.strftime("@%Y-%m-%d %H:%M:%S")}


# --- The peers: a shell-style minute of ImageMagick and a root setter -------

def run_peer(display, picture, setter, work):
    """One minute of the peer: convert draws two hands, the setter puts the
    result on the desktop. Returns (cpu of both, server cpu, wall)."""
    w, h = picture_size(picture)
    cx, cy = w // 2, h // 2
    out = Path(work) / f"peer-{display.name}.bmp"
    commands = [[CONVERT, str(picture), "-stroke", "black", "-strokewidth", "3",
                 "-draw", f"line {cx},{cy} {cx - 200},{cy - 250}",
                 "-draw", f"line {cx},{cy} {cx + 60},{cy + 220}", f"BMP3:{out}"]]
    if setter == "feh":
        commands.append(["feh", "--no-fehbg", "--bg-center", str(out)])
    elif setter == "hsetroot":
        commands.append(["hsetroot", "-center", str(out)])
    else:
        commands.append(["gsettings", "set", "org.gnome.desktop.background", "picture-uri", f"file://{out}"])
    env = {**display.env, "GSETTINGS_BACKEND": "keyfile"}
    x_before, start = display.x_cpu(), time.time()
    cpu = 0.0
    for argv in commands:
        p = spawn(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            _, status, usage = os.wait4(p.pid, 0)
        except BaseException:
            p.kill()
            p.wait()
            raise
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed with {p.returncode}")
        cpu += usage.ru_utime + usage.ru_stime
    wall = time.time() - start
    time.sleep(0.3)  # the server finishes what it was sent
    return cpu, display.x_cpu() - x_before, wall


# --- strace: syncs and the tick's wall time ---------------------------------

SYNC_CALLS = ("fsync", "fdatasync", "sync_file_range", "syncfs", "sync", "msync")
# Calls that name a file written without a name (O_TMPFILE): its sync shows
# only "#inode (deleted)", so the name comes from the link made for it.
NAMING_CALLS = ("linkat",)
LINE = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?).*?(?:<(\d+\.\d+)>)?$")


def read_trace(path):
    calls = []
    for line in Path(path).read_text(errors="replace").splitlines():
        m = LINE.match(line)
        if m:
            calls.append((int(m[1]), float(m[2]), m[3], m[4], float(m[6] or 0)))
    return calls


def tick_walls(calls, marks, main_pid):
    """For each mark, the time from the main thread's wake-up at it to its
    next wait: the tick's wall time."""
    polls = [c for c in calls if c[0] == main_pid and c[2] in ("poll", "ppoll")]
    walls = []
    for mark in marks:
        for i, c in enumerate(polls[:-1]):
            end = c[1] + c[4]
            if mark - 1.5 <= end <= mark + 2.5 and c[4] > 1.0:  # a long wait that ended at the mark
                walls.append(polls[i + 1][1] - end)
                break
    return walls


CALL_START = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(\w+)\((.*)")
FD_ARG = re.compile(r"^(\d+)<([^>]*)>")
LINK_FROM_FD = re.compile(r'"/proc/self/fd/(\d+)",\s*[^,]+,\s*"([^"]+)"')
TEMPORARY = re.compile(r"^\.(.+)\.[0-9a-f]{8}$")  # AtomicFile's hidden name beside the target


def synced_files(path):
    """The name of the file each sync call forced to the disk, in order: the
    sync's own file, or for a file without a name the one it was linked to
    next, with a temporary name taken back to its target's. A call that
    syncs a whole file system gives "(everything)". Calls that did not
    complete in the trace count too."""
    starts = []
    for line in Path(path).read_text(errors="replace").splitlines():
        m = CALL_START.match(line)
        if m and m[3] in SYNC_CALLS + NAMING_CALLS:
            starts.append((float(m[2]), m[3], m[4]))
    names = []
    for i, (_, call, args) in enumerate(starts):
        if call in NAMING_CALLS:
            continue
        fd = FD_ARG.match(args)
        if call in ("syncfs", "sync") or not fd:
            names.append("(everything)")
            continue
        name = os.path.basename(fd[2])
        if name.startswith("#"):
            name = "(a file without a name)"
            for _, later, later_args in starts[i + 1:]:
                link = LINK_FROM_FD.search(later_args) if later == "linkat" else None
                if link and link[1] == fd[1]:
                    name = os.path.basename(link[2])
                    break
        temporary = TEMPORARY.match(name)
        names.append(temporary[1] if temporary else name)
    return names


CLOCK_FILES = ("Kuvelo.bmp", "Kuvelo-a.bmp", "Kuvelo-b.bmp", "(everything)", "(a file without a name)")


# --- The run ----------------------------------------------------------------

def measure(build, quick, work):
    kuvelo = Path(build).resolve() / "kuvelo"
    minimal = Path(build).resolve() / "bench" / "kuvelo_minimal_window"
    faketime_lib = find_faketime()
    marks_wanted = 2 if quick else 4
    peer_runs = 2 if quick else 4

    pictures = {}
    for label, size in SIZES.items():
        pictures[label] = Path(work) / "pictures" / f"theme-{label}.bmp"
        pictures[label].parent.mkdir(parents=True, exist_ok=True)
        make_picture(pictures[label], size)

    displays, programs, peers, controls, traces = [], {}, {}, {}, {}

    def display(name, size):
        d = Display(work, name, size)
        displays.append(d)
        return d

    try:
        log("starting the X servers ...")
        plan = []  # (key, display, kind, detail)
        for label, size in SIZES.items():
            controls[label] = display(f"control-{label}", size)
            plan.append((f"x11 {label}", display(f"x11-{label}", size), "kuvelo", ("x11", label)))
            plan.append((f"gsettings {label}", display(f"gsettings-{label}", size), "kuvelo", ("gsettings", label)))
            plan.append((f"trace {label}", display(f"trace-{label}", size), "kuvelo", ("trace", label)))
            for setter in ("feh", "hsetroot", "gsettings"):
                peers[(setter, label)] = display(f"peer-{setter}-{label}", size)
        controls["big"] = display("control-big", BIG_SCREEN)
        plan.append(("x11 big", display("x11-big", BIG_SCREEN), "kuvelo", ("x11", "4K")))
        for mode in (0, 1, 2):
            plan.append((f"idle {mode}", display(f"idle-{mode}", SIZES["1080p"]), "idle", mode))
        for other in ("xclock", "oclock", "minimal"):
            plan.append((other, display(other, SIZES["1080p"]), "other", other))

        started = time.time()
        t0 = started + LEAD_SECONDS  # the first minute mark
        log("starting the programs ...")
        for key, d, kind, detail in plan:
            if kind == "kuvelo":
                backend, label = detail
                ini = env_ini(1, pictures[label], schedule_to_wallpaper=True)
                pdir = program_dir(work, key.replace(" ", "-"), kuvelo, ini)
                env = fake_clock(faketime_lib, started)
                argv = ["./kuvelo"]
                if backend == "gsettings":
                    env.update(XDG_CURRENT_DESKTOP="GNOME", GSETTINGS_BACKEND="keyfile")
                if backend == "trace":
                    traces[key] = pdir / "strace.log"
                    argv = ["strace", "-f", "--seccomp-bpf", "-ttt", "-T", "-y", "-o", str(traces[key]),
                            "-e", "trace=" + ",".join(SYNC_CALLS + NAMING_CALLS + ("poll", "ppoll"))]
                    argv += [a for k, v in env.items() for a in ("-E", f"{k}={v}")] + ["./kuvelo"]
                    env = {}
                programs[key] = Program(key, argv, pdir, d, env, pdir / "kuvelo.log")
            elif kind == "idle":
                pdir = program_dir(work, key.replace(" ", "-"), kuvelo, env_ini(detail))
                programs[key] = Program(key, ["./kuvelo"], pdir, d, fake_clock(faketime_lib, started))
            elif detail == "minimal":
                programs[key] = Program(key, [str(minimal)], work, d)
            else:
                programs[key] = Program(key, [detail], work, d)
        all_controls = list(controls.values())

        def sample_all():
            for p in programs.values():
                p.sample()
            for c in all_controls:
                c.samples = getattr(c, "samples", []) + [(time.time(), 0.0, c.x_cpu())]

        marks = [t0 + 60 * k for k in range(marks_wanted)]
        end = marks[-1] + IDLE_TAIL + 1
        rss = {}
        peer_results = {}
        peer_queue = [(setter, label) for _ in range(peer_runs) for setter in ("feh", "hsetroot", "gsettings")
                      for label in SIZES]
        log(f"measuring {marks_wanted} minute marks ({end - time.time():.0f} s) ...")
        while time.time() < end:
            now = time.time()
            sample_all()
            if not rss and now - started > 8:
                rss = {k: resident_kib(p.pid) for k, p in programs.items()
                       if k.startswith("idle") or k == "minimal"}
            # The peers run between the marks, never next to a tick.
            near_mark = any(m - 12 <= now <= m + MARK_WINDOW[1] for m in marks)
            if peer_queue and not near_mark and now - started > 8:
                setter, label = peer_queue.pop(0)
                peer_results.setdefault((setter, label), []).append(
                    run_peer(peers[(setter, label)], pictures[label], setter, work))
                continue
            time.sleep(0.25)
        # Between minutes, well after the last mark's tick.
        between = {k: resident_kib(p.pid) for k, p in programs.items() if k.startswith("x11 ") or k == "idle 2"}
        while peer_queue:  # what the gaps did not hold
            setter, label = peer_queue.pop(0)
            peer_results.setdefault((setter, label), []).append(
                run_peer(peers[(setter, label)], pictures[label], setter, work))
        sample_all()
    finally:
        stop_all(programs.values(), displays)
    return dict(programs=programs, controls=controls, marks=marks, started=started, rss=rss, between=between,
                peers=peer_results, traces=traces, pictures=pictures, plan=plan)


def stop_all(programs, displays):
    """Ends the programs, then their servers, each by its own process; a
    second Ctrl-C or a SIGTERM cannot cut this short."""
    held = {sig: signal.signal(sig, signal.SIG_IGN) for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
    try:
        for p in programs:
            p.terminate()
        for p in programs:
            p.stop()
        for d in displays:
            d.close()
    finally:
        for sig, handler in held.items():
            signal.signal(sig, handler)


def control_rate(control, start, end):
    before = [s for s in control.samples if s[0] <= start][-1]
    after = [s for s in control.samples if s[0] >= end][0]
    return (after[2] - before[2]) / (after[0] - before[0])


def minute_cost(m, key, control, mark):
    """(program cpu, server cpu less the control's) of the tick at a mark."""
    p = m["programs"][key]
    start, end = mark + MARK_WINDOW[0], mark + MARK_WINDOW[1]
    cpu, xcpu, span = p.between(start, end)
    return cpu, max(0.0, xcpu - control_rate(control, start, end) * span)


# --- The table --------------------------------------------------------------

def fmt_ms(seconds):
    ms = seconds * 1000
    return f"{ms:.3g} ms" if ms >= 1 else f"{ms * 1000:.3g} µs"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--quick", action="store_true", help="two minute marks and fewer repetitions")
    args = parser.parse_args()
    # Ended from outside, the run still ends everything it started; Ctrl-C
    # too where the shell that started the run had it ignored.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda number, _: sys.exit(128 + number))

    b, figure_runs = run_benchmarks(args.build, args.quick)
    work = tempfile.mkdtemp(prefix="kuvelo-bench-")
    try:
        m = measure(args.build, args.quick, work)
        rows = table(b, figure_runs, m)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    headers = ("Measure", "Kuvelo", "Baseline (same run)", "Ratio", "Target", "Met")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(headers))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print(f"\n{len(m['marks'])} minute marks; a minute's cost is what the program and its X server (less an "
          f"idle control server of the same size) used from {MARK_WINDOW[0]:+.0f} s to {MARK_WINDOW[1]:+.0f} s "
          f"around the mark; the first mark brings the clock onto the desktop. Peers: median of "
          f"{len(next(iter(m['peers'].values())))} runs, {CONVERT}.")


def verdict(ratio, target):
    return "yes" if ratio <= target else "NO"


def table(b, figure_runs, m):
    rows = []
    marks = m["marks"]
    steady = marks[1:]

    def kuvelo_minutes(key, control):
        costs = [minute_cost(m, key, control, mark) for mark in steady]
        return statistics.median(c[0] for c in costs), statistics.median(c[1] for c in costs)

    def peer(setter, label):
        runs = m["peers"][(setter, label)]
        return tuple(statistics.median(r[i] for r in runs) for i in range(3))

    walls = {}
    forced = {}
    for key, path in m["traces"].items():
        calls = read_trace(path)
        main_pid = min(c[0] for c in calls) if calls else 0
        walls[key.split()[1]] = tick_walls(calls, steady, main_pid)
        # The whole run, the start and the close included.
        synced = synced_files(path)
        on_clock = sum(name in CLOCK_FILES for name in synced)
        size = m["pictures"][key.split()[1]].stat().st_size
        others = {name: synced.count(name) for name in sorted(set(synced)) if name not in CLOCK_FILES}
        forced[key.split()[1]] = (on_clock, on_clock * size / len(marks), others)

    for label in ("4K", "1080p"):
        w, h = SIZES[label]
        cpu, xcpu = kuvelo_minutes(f"x11 {label}", m["controls"][label])
        wall = walls.get(label) or []
        wall_text = f", tick {fmt_ms(statistics.median(wall))} wall" if wall else ""
        ours = f"{fmt_ms(cpu + xcpu)} (CPU {fmt_ms(cpu)} + X {fmt_ms(xcpu)}{wall_text})"
        for setter, target in (("feh", 0.15), ("hsetroot", None)):
            pcpu, pxcpu, pwall = peer(setter, label)
            r = (cpu + xcpu) / (pcpu + pxcpu)
            rows.append((f"Whole minute at {w} × {h}, X11 root" + ("" if setter == "feh" else ", again"),
                         ours if setter == "feh" else "″",
                         f"{fmt_ms(pcpu + pxcpu)} (convert + {setter} -center: CPU {fmt_ms(pcpu)} + "
                         f"X {fmt_ms(pxcpu)}, {fmt_ms(pwall)} wall)",
                         f"{r:.2f}×", f"≤ {target}×" if target else "report",
                         verdict(r, target) if target else "—"))
    for label in ("4K", "1080p"):
        w, h = SIZES[label]
        cpu, xcpu = kuvelo_minutes(f"gsettings {label}", m["controls"][label])
        pcpu, pxcpu, pwall = peer("gsettings", label)
        r = (cpu + xcpu) / (pcpu + pxcpu)
        rows.append((f"Whole minute at {w} × {h}, GSettings (keyfile store)", f"{fmt_ms(cpu + xcpu)}",
                     f"{fmt_ms(pcpu + pxcpu)} (convert + gsettings set, {fmt_ms(pwall)} wall)",
                     f"{r:.2f}×", "report", "—"))

    t256, t4096 = b["BM_TickWindow/256"], b["BM_TickWindow/4096"]
    r = ms_of(t4096) / ms_of(t256)
    rows.append(("Window tick, 4096 × 4096 picture (same hands)", fmt_ms(ms_of(t4096) / 1000),
                 f"{fmt_ms(ms_of(t256) / 1000)} (256 × 256 picture)", f"{r:.2f}×", "≤ 2×", verdict(r, 2)))
    plain, over = b["BM_TickWallpaper/over4k:0"], b["BM_TickWallpaper/over4k:1"]
    r = ms_of(over) / ms_of(plain)
    rows.append(("Desktop minute over a 3840 × 2160 wallpaper (in process, file written)", fmt_ms(ms_of(over) / 1000),
                 f"{fmt_ms(ms_of(plain) / 1000)} (the clock alone)", f"{r:.2f}×", "≤ 2×", verdict(r, 2)))

    big = m["controls"]["big"]
    first = minute_cost(m, "x11 big", big, marks[0])[1]
    later = statistics.median(minute_cost(m, "x11 big", big, mark)[1] for mark in steady)
    r = later / first if first else float("inf")
    rows.append(("X server CPU per minute, 4096 × 4096 screen, after the first", fmt_ms(later),
                 f"{fmt_ms(first)} (the first minute)", f"{r:.2f}×", "≤ 0.1×", verdict(r, 0.1)))

    for label in ("4K", "1080p"):
        count, per_minute, others = forced.get(label, (0, 0, {}))
        # The files that must be synced show that the trace sees syncs at all.
        seen = ", ".join(f"{name} {n}" for name, n in others.items()) or "none"
        rows.append((f"Disk bytes forced per minute for \"Kuvelo.bmp\", {label}", f"{per_minute:.0f} B",
                     f"{count} sync calls on it in {len(marks)} minutes (synced: {seen})", "—", "0",
                     ("yes" if per_minute == 0 else "NO") if others else "no syncs seen"))

    span_start, span_end = marks[0] - IDLE_HEAD, marks[-1] + IDLE_TAIL
    minutes = (span_end - span_start) / 60
    control = m["controls"]["1080p"]

    def idle(key):
        cpu, xcpu, span = m["programs"][key].between(span_start, span_end)
        xcpu = max(0.0, xcpu - control_rate(control, span_start, span_end) * span)
        return (cpu + xcpu) / minutes

    xclock, oclock = idle("xclock"), idle("oclock")
    for mode, target in ((0, 1.5), (1, 1.5), (2, None)):
        ours = idle(f"idle {mode}")
        r = ours / xclock if xclock else float("inf")
        rows.append((f"Idle CPU + X per minute, ticks included, mode {mode}", fmt_ms(ours),
                     f"{fmt_ms(xclock)} (xclock); oclock {fmt_ms(oclock)} = {ours / oclock:.2f}×"
                     if oclock else f"{fmt_ms(xclock)} (xclock)",
                     f"{r:.2f}×", f"≤ {target}×" if target else "report", verdict(r, target) if target else "—"))

    minimal = m["rss"]["minimal"]
    for mode in (0, 1, 2):
        ours = m["rss"][f"idle {mode}"]
        r = ours / minimal
        rows.append((f"Resident memory after start, mode {mode}", f"{ours / 1024:.1f} MiB",
                     f"{minimal / 1024:.1f} MiB (minimal Qt window, same font)", f"{r:.2f}×", "≤ 1.2×",
                     verdict(r, 1.2)))

    for label in ("4K", "1080p"):
        w, h = SIZES[label]
        extra = (m["between"][f"x11 {label}"] - m["between"]["idle 2"]) * 1024
        rows.append((f"Resident memory between minutes, wallpaper at {w} × {h}",
                     f"{m['between'][f'x11 {label}'] / 1024:.0f} MiB",
                     f"{m['between']['idle 2'] / 1024:.0f} MiB (the same with the built-in picture)",
                     f"{extra / (w * h * 4):.2f} pictures", "report", "—"))

    for case in ("dense_100", "dense_500", "lines_100", "circles_100", "pen_changes_100"):
        ours = figure_runs.get(f"BM_Interpreter/{case}", [])
        base = figure_runs.get(f"BM_DirectPainter/{case}", [])
        if not ours or not base:
            continue
        r = statistics.median(ours) / statistics.median(base)
        pairs = sorted(a / b for a, b in zip(ours, base))
        rows.append((f"Figure interpreter, {case} (median of {len(ours)})", fmt_ms(statistics.median(ours) / 1000),
                     f"{fmt_ms(statistics.median(base) / 1000)} (QPainter direct; runs "
                     f"{pairs[0]:.2f}–{pairs[-1]:.2f}×)", f"{r:.2f}×", "≤ 1.1×", verdict(r, 1.1)))

    soak = b["BM_TickSoak"]
    rows.append((f"After {soak['ticks']:.0f} wallpaper ticks: RSS growth", f"{soak['rss_growth_kib']:.0f} KiB",
                 f"{soak['rss_before_kib'] / 1024:.0f} MiB at the start", "—", "none beyond noise", "—"))
    rows.append((f"After {soak['ticks']:.0f} wallpaper ticks: open files growth", f"{soak['fd_growth']:.0f}",
                 "", "—", "none", "yes" if soak["fd_growth"] <= 0 else "NO"))
    return rows


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        log("interrupted: what the run started has ended")
        sys.exit(130)
