"""The X servers, with their window manager, bus and scratch home, and the
programs on them, their CPU sampled from the scheduler."""

import os
import select
import signal
import subprocess
import time
from pathlib import Path

from common import spawn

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


def wakeups(pid):
    """Times any thread of the process has been put on a CPU (schedstat)."""
    total = 0
    try:
        for task in Path(f"/proc/{pid}/task").iterdir():
            try:
                total += int((task / "schedstat").read_text().split()[2])
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
    except FileNotFoundError:
        pass
    return total


def written_bytes(pid):
    """Bytes the process has sent toward the disk (/proc/PID/io write_bytes:
    pages it dirtied, whether or not they were synced)."""
    try:
        for line in Path(f"/proc/{pid}/io").read_text().splitlines():
            if line.startswith("write_bytes:"):
                return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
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
        ready, _, _ = select.select([r], [], [], 30)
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
        # Ready once its event loop answers, as the end-to-end tests wait for
        # it (tests/e2e/lib.sh, start_x): a fifth desktop and back to four.
        self._wait_for("openbox to answer", lambda: self._has_desktops(5))
        self._wait_for("openbox to answer", lambda: self._has_desktops(4))

    def _has_desktops(self, count):
        shown = subprocess.run(["xdotool", "get_num_desktops"], env=self.env, capture_output=True, text=True).stdout
        if shown.strip() == str(count):
            return True
        subprocess.run(["xdotool", "set_num_desktops", str(count)], env=self.env, capture_output=True)
        return False

    def _wait_for(self, what, ready, seconds=30):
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
        self.cwd = Path(cwd)
        out = open(log_file, "w") if log_file else subprocess.DEVNULL
        self.proc = spawn(argv, cwd=cwd, env={**display.env, **(env or {})},
                                     stdout=out, stderr=subprocess.STDOUT)
        self.samples = []  # (wall, program cpu, server cpu, bytes written, wake-ups)

    @property
    def pid(self):
        return self.proc.pid

    def sample(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"{self.name} ended during the measurement")
        self.samples.append((time.time(), cpu_seconds(self.pid), self.display.x_cpu(), written_bytes(self.pid),
                             wakeups(self.pid)))

    def between(self, start, end):
        """(program cpu, server cpu) from the last sample at or before start to
        the first at or after end."""
        before = [s for s in self.samples if s[0] <= start]
        after = [s for s in self.samples if s[0] >= end]
        a, b = before[-1], after[0]
        return b[1] - a[1], b[2] - a[2], b[0] - a[0]

    def counted(self, start, end):
        """(bytes written, wake-ups) over the same span as between()."""
        before = [s for s in self.samples if s[0] <= start]
        after = [s for s in self.samples if s[0] >= end]
        a, b = before[-1], after[0]
        return b[3] - a[3], b[4] - a[4]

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
