#!/usr/bin/env python3
"""Runs Kuvelo's benchmarks and measurements and prints one table of ratios.

In-process figures come from kuvelo_bench (Google Benchmark, JSON). The real
program's idle wake-ups and resident memory are measured under Xvfb with
Openbox, each program on a display of its own, against xclock and a minimal
Qt window started in the same run.
"""

import argparse
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from xml.sax.saxutils import escape

SETTLE_SECONDS = 5.0     # start-up and the first ticks are over by then
SAMPLE_SECONDS = 0.25
# A tick comes just after the full minute; what the program does from a
# little before to this long after it is the tick's own.
TICK_WINDOW = (-0.1, 1.5)


def log(text):
    print(text, file=sys.stderr, flush=True)


# --- In-process benchmarks --------------------------------------------------

def run_benchmarks(build):
    out = Path(build) / "bench-results.json"
    log("running kuvelo_bench (about a minute and a half) ...")
    with open(Path(build) / "bench-console.txt", "w") as console:
        subprocess.run([str(Path(build) / "bench" / "kuvelo_bench"),
                        f"--benchmark_out={out}", "--benchmark_out_format=json"],
                       check=True, stdout=console, stderr=subprocess.STDOUT)
    results = {}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    for b in json.loads(out.read_text())["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = "/".join(p for p in b.get("run_name", b["name"]).split("/")
                        if not p.startswith(("min_time:", "iterations:", "repeats:", "real_time")))
        b["ms"] = b["real_time"] * scale[b["time_unit"]]
        results[name] = b
    return results


# --- The real program under X -----------------------------------------------

def private_bus_config(directory):
    """A session bus configuration with no service directories: nothing the
    run did not start itself is activated, so no real desktop service (and
    the settings of whoever runs this) is ever touched."""
    config = Path(directory) / "bus.conf"
    config.write_text(f"""<busconfig>
  <type>session</type>
  <listen>unix:dir={escape(str(directory))}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
    return config


class Display:
    """Xvfb on a free display with Openbox and a session bus of its own."""

    def __init__(self, work, attempts=3):
        # Other X servers come and go on a shared machine; a display number
        # taken between the choice and the start is tried again.
        for attempt in range(attempts):
            self.procs = []
            self.bus_pid = None
            try:
                self._start(work)
                return
            except Exception:
                self.close()
                if attempt == attempts - 1:
                    raise

    def _start(self, work):
        r, w = os.pipe()
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(w)
        ready, _, _ = select.select([r], [], [], 10)
        if not ready:
            raise RuntimeError("Xvfb did not start")
        number = os.read(r, 64).decode().strip()
        os.close(r)
        runtime = Path(tempfile.mkdtemp(prefix=f"runtime-{number}-", dir=work))
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "SWAYSOCK", "QT_QPA_PLATFORM",
                                 "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER")}
        self.env.update(DISPLAY=f":{number}", XDG_RUNTIME_DIR=str(runtime), QT_QPA_PLATFORM="xcb")
        self._wait_for("Xvfb", lambda: subprocess.run(["xprop", "-root"], env=self.env,
                                                      capture_output=True).returncode == 0)
        bus = subprocess.run(["dbus-daemon", f"--config-file={private_bus_config(runtime)}", "--fork",
                              "--print-address=1", "--print-pid=1"],
                             env=self.env, check=True, capture_output=True, text=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
        self.bus_pid = int(bus[1])
        self.wm_log = Path(work) / f"openbox-{number}.log"
        with open(self.wm_log, "w") as wm_log:
            self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=wm_log, stderr=subprocess.STDOUT))
        self._wait_for("openbox", lambda: b"window" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True).stdout)

    def _wait_for(self, what, ready, seconds=10):
        deadline = time.time() + seconds
        while not ready():
            if time.time() > deadline or self.procs[0].poll() is not None:
                raise RuntimeError(f"{what} did not start on {self.env['DISPLAY']}")
            time.sleep(0.1)

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if self.bus_pid:
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.bus_pid = None
        self.procs = []


def context_switches(pid):
    """Voluntary and involuntary context switches of each thread, by thread id."""
    counts = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            counts[task.name] = sum(int(line.split()[1]) for line in (task / "status").read_text().splitlines()
                                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended between the listing and the read
    return counts


def switches_between(before, after):
    """Switches from one sample to the next; a new thread counts from its start,
    and one that ended takes its last moments with it."""
    return sum(count - before.get(tid, 0) for tid, count in after.items())


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def in_tick_window(start, end):
    """Whether the wall-clock span (start, end] touches the time around a full minute."""
    first = int((start - TICK_WINDOW[1]) // 60) * 60
    minute = first
    while minute + TICK_WINDOW[0] <= end:
        if minute + TICK_WINDOW[1] > start:
            return True
        minute += 60
    return False


class Watched:
    def __init__(self, name, argv, cwd, display):
        self.name = name
        self.proc = subprocess.Popen(argv, cwd=cwd, env=display.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.total = self.tick = 0
        self.tick_seconds = 0.0
        self.rss_start = None
        self.last = None

    def sample(self, now, settled):
        if self.proc.poll() is not None:
            raise RuntimeError(f"{self.name} ended during the measurement")
        count = context_switches(self.proc.pid)
        if not settled:
            return
        if self.rss_start is None:
            self.rss_start = resident_kib(self.proc.pid)
        if self.last is not None:
            then, before = self.last
            delta = switches_between(before, count)
            self.total += delta
            if in_tick_window(then, now):
                self.tick += delta
                self.tick_seconds += now - then
        self.last = (now, count)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def measure_programs(build, idle_seconds):
    kuvelo = Path(build).resolve() / "kuvelo"
    minimal = Path(build).resolve() / "bench" / "kuvelo_minimal_window"
    work = tempfile.mkdtemp(prefix="kuvelo-bench-")
    displays = []
    watched = []

    def watch(name, argv, cwd):
        displays.append(Display(work))
        watched.append(Watched(name, argv, cwd, displays[-1]))

    try:
        for mode in (0, 1, 2):
            program_dir = Path(work) / f"mode {mode}"
            program_dir.mkdir()
            shutil.copy2(kuvelo, program_dir / "kuvelo")
            (program_dir / "Env.ini").write_bytes(f"[Default]\r\nClockMode={mode}\r\n".encode())
            watch(f"kuvelo mode {mode}", ["./kuvelo"], program_dir)
        watch("xclock -update 1", ["xclock", "-update", "1"], work)
        watch("minimal window", [str(minimal)], work)
        log(f"measuring idle wake-ups for {idle_seconds:.0f} s after {SETTLE_SECONDS:.0f} s of start-up ...")
        started = time.time()
        while True:
            now = time.time()
            settled = now - started >= SETTLE_SECONDS
            for w in watched:
                w.sample(now, settled)
            if now - started >= SETTLE_SECONDS + idle_seconds:
                break
            time.sleep(SAMPLE_SECONDS)
    finally:
        for w in watched:
            w.stop()
        for d in displays:
            d.close()
        shutil.rmtree(work, ignore_errors=True)
    return {w.name: w for w in watched}


# --- The table --------------------------------------------------------------

def fmt_ms(ms):
    return f"{ms:.3g} ms" if ms >= 1 else f"{ms * 1000:.3g} µs"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--idle-seconds", type=float, default=180)
    args = parser.parse_args()

    b = run_benchmarks(args.build)
    p = measure_programs(args.build, args.idle_seconds)

    rows = []  # measure, kuvelo, baseline, ratio, target, met

    def ratio_row(measure, ours, base, target, baseline_name):
        r = b[ours]["ms"] / b[base]["ms"]
        met = "—" if target is None else ("yes" if r <= target else "NO")
        rows.append((measure, fmt_ms(b[ours]["ms"]), f"{fmt_ms(b[base]['ms'])} ({baseline_name})",
                     f"{r:.2f}×", "report" if target is None else f"≤ {target}×", met))

    ratio_row("Tick, 3840×2160, dense hands at 500 %", "BM_Tick4K", "BM_Tick4KFloor", 1.3,
              "copy + durable atomic write")
    ratio_row("Tick, 3840×2160, against ImageMagick", "BM_Tick4K", "BM_Tick4KImageMagick", 0.1,
              "convert -draw ×2 BMP3:")
    ratio_row("  floor itself, against ImageMagick", "BM_Tick4KFloor", "BM_Tick4KImageMagick", None,
              "convert")
    ratio_row("  floor without the sync, against ImageMagick", "BM_Tick4KFloorWithoutSync",
              "BM_Tick4KImageMagick", None, "convert")
    ratio_row("  tick in window mode (no file), against floor", "BM_Tick4KWindowMode", "BM_Tick4KFloor", None,
              "floor")
    ratio_row("Tick, built-in 128×128, dense hands at 500 %", "BM_TickBuiltin", "BM_TickBuiltinFloor", None,
              "copy + durable atomic write")
    for case in ("dense_100", "dense_500", "lines_100", "circles_100", "pen_changes_100"):
        ratio_row(f"Figure interpreter, {case}", f"BM_Interpreter/{case}", f"BM_DirectPainter/{case}", 1.1,
                  "QPainter direct")

    xclock = p["xclock -update 1"]
    minutes_of = lambda w: (args.idle_seconds - w.tick_seconds) / 60
    xclock_rate = xclock.total / (args.idle_seconds / 60)
    for mode in (0, 1, 2):
        w = p[f"kuvelo mode {mode}"]
        idle = (w.total - w.tick) / minutes_of(w)
        tick_note = f", tick's own {w.tick}" if w.tick_seconds else ", no tick in the span"
        rows.append((f"Idle wake-ups, mode {mode} (ctx switches/min beyond the tick)",
                     f"{idle:.1f}/min{tick_note}", f"{xclock_rate:.0f}/min (xclock -update 1)",
                     f"{idle / xclock_rate:.3f}×" if xclock_rate else "— (baseline did not wake)", "≤ 2/min",
                     "yes" if idle <= 2 else "NO"))
    minimal = p["minimal window"]
    for mode in (0, 1, 2):
        w = p[f"kuvelo mode {mode}"]
        r = w.rss_start / minimal.rss_start
        target = 1.2 if mode == 0 else None
        rows.append((f"Resident memory after start, mode {mode}", f"{w.rss_start / 1024:.1f} MiB",
                     f"{minimal.rss_start / 1024:.1f} MiB (minimal Qt window, same font)", f"{r:.2f}×",
                     f"≤ {target}×" if target else "report",
                     ("yes" if r <= target else "NO") if target else "—"))
    soak = b["BM_TickSoak"]
    rows.append((f"After {soak['ticks']:.0f} wallpaper ticks: RSS growth", f"{soak['rss_growth_kib']:.0f} KiB",
                 f"{soak['rss_before_kib'] / 1024:.0f} MiB at the start", "—", "none beyond noise", "—"))
    rows.append((f"After {soak['ticks']:.0f} wallpaper ticks: open files growth", f"{soak['fd_growth']:.0f}",
                 "", "—", "none", "yes" if soak["fd_growth"] <= 0 else "NO"))
    ratio_row("Settings write at close (21 keys, each committed)", "BM_SettingsCloseWrite",
              "BM_SettingsOneReplace", 3, "same bytes, one replace")
    ratio_row("  the text work alone, against one replace", "BM_SettingsTextOnly", "BM_SettingsOneReplace",
              None, "one replace")

    headers = ("Measure", "Kuvelo", "Baseline (same run)", "Ratio", "Target", "Met")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    line = lambda cells: "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(headers))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print(f"\nIdle span {args.idle_seconds:.0f} s per program, all programs at once, each on its own Xvfb "
          f"with Openbox; tick windows {TICK_WINDOW[0]} s to +{TICK_WINDOW[1]} s around each full minute.")


if __name__ == "__main__":
    main()
