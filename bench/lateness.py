#!/usr/bin/env python3
"""The tick's lateness: how long after each real minute mark the wallpaper
tick has put the new minute into "Kuvelo.bmp" (the rename onto it, seen
through inotify), for a Kuvelo on the real clock (no libfaketime) started
half-way through a second, so a tick that kept the fraction of its start
would land half a second late. The baseline, in the same run and seen the
same way: a sleeper that wakes at each mark and renames a file, the
machine's own floor.

Part of scripts/bench over its minutes; alone, for as many real minutes as
asked:  python3 bench/lateness.py --build build-bench --minutes 10"""

import argparse
import ctypes
import math
import os
import select
import shutil
import statistics
import struct
import sys
import tempfile
import threading
import time
from pathlib import Path

from common import fmt_ms, log
from servers import Display, Program, stop_all

IN_MOVED_TO = 0x80
TARGET_MS = 50  # every tick within this after its mark, none before it
_EVENT = struct.Struct("iIII")

# The baseline: asleep until each mark, then a rename as Kuvelo's tick ends.
SLEEPER = """
import math, os, sys, time
folder = sys.argv[1]
while True:
    time.sleep(max(0.0, math.floor(time.time() / 60 + 1) * 60 - time.time()))
    with open(os.path.join(folder, ".next"), "wb") as f:
        f.write(b"minute")
    os.rename(os.path.join(folder, ".next"), os.path.join(folder, "Kuvelo.bmp"))
"""


class Renames:
    """The wall times at which a file named Kuvelo.bmp was renamed into the
    folder, read by a thread of its own as they come (one watch and thread per
    folder: two renames read together would share the later one's time)."""

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if libc.inotify_add_watch(self.fd, str(folder).encode(), IN_MOVED_TO) < 0:
            os.close(self.fd)
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {folder}")
        self.seen = []
        self.stop_r, self.stop_w = os.pipe()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            ready, _, _ = select.select([self.fd, self.stop_r], [], [])
            if self.stop_r in ready:
                return
            when = time.time()
            data = os.read(self.fd, 65536)
            at = 0
            while at < len(data):
                _, _, _, length = _EVENT.unpack_from(data, at)
                name = data[at + _EVENT.size:at + _EVENT.size + length].rstrip(b"\0")
                at += _EVENT.size + length
                if name == b"Kuvelo.bmp":
                    self.seen.append(when)

    def close(self):
        os.write(self.stop_w, b"x")
        self.thread.join(5)
        for fd in (self.fd, self.stop_r, self.stop_w):
            os.close(fd)


def lateness_of(times, marks):
    """Seconds from each mark to the first rename after it (a redraw later in
    the minute is not its tick); one a second before it counts as early,
    below zero. None for a mark without one."""
    late = []
    for mark in marks:
        near = [t - mark for t in times if mark - 1 <= t < mark + 30]
        late.append(min(near) if near else None)
    return late


class Measurement:
    """A real-clock Kuvelo on the X11 root of an Xvfb of its own, and the
    sleeper, both watched from now until stop()."""

    def __init__(self, kuvelo, work):
        self.work = Path(work) / "lateness"
        self.program_dir = self.work / "kuvelo"
        self.sleeper_dir = self.work / "sleeper"
        self.program_dir.mkdir(parents=True)
        self.sleeper_dir.mkdir()
        shutil.copy2(kuvelo, self.program_dir / "kuvelo")
        # Straight onto the desktop: the first tick, at the start, puts the clock up.
        (self.program_dir / "Env.ini").write_bytes(b"[Default]\r\nSectName=Default\r\nClockMode=2\r\n")
        self.display = Display(self.work, "lateness", (1920, 1080))
        self.programs, self.renames = [], []
        try:
            for folder in (self.program_dir, self.sleeper_dir):
                self.renames.append(Renames(folder))
            # Half-way through a second.
            time.sleep((0.5 - time.time() % 1) % 1)
            self.started = time.time()
            self.programs.append(Program("lateness kuvelo", ["./kuvelo"], self.program_dir, self.display,
                                         log_file=self.work / "kuvelo.log"))
            self.programs.append(Program("lateness sleeper",
                                         [sys.executable, "-c", SLEEPER, str(self.sleeper_dir)], self.work,
                                         self.display))
        except BaseException:
            stop_all(self.programs, [self.display])
            for renames in self.renames:
                renames.close()
            raise

    def stop(self):
        stopped = time.time()
        try:
            stop_all(self.programs, [self.display])
        finally:
            for renames in self.renames:
                renames.close()
        # The marks from a few seconds after the start, whose first tick is no mark's.
        marks = range(math.ceil((self.started + 5) / 60) * 60, math.floor(stopped - 1) + 1, 60)
        return {
            "kuvelo": lateness_of(self.renames[0].seen, marks),
            "sleeper": lateness_of(self.renames[1].seen, marks),
            "start fraction": self.started % 1,
        }


def start(build, work):
    return Measurement(Path(build).resolve() / "kuvelo", work)


def _spread(values):
    return f"{fmt_ms(statistics.median(values))} ({fmt_ms(min(values))}–{fmt_ms(max(values))})"


def rows(results):
    if not results:
        return [("Tick after the minute mark, real clock", "not measured", "", "—", f"all 0–{TARGET_MS} ms", "NO")]
    kuvelo, sleeper = results["kuvelo"], results["sleeper"]
    ticks = [late for late in kuvelo if late is not None]
    floor = [late for late in sleeper if late is not None]
    name = (f"Tick after the minute mark, real clock, {len(kuvelo)} marks "
            f"(started at +{results['start fraction']:.3f} s)")
    if not ticks or not floor:
        return [(name, "no tick seen", "", "—", f"all 0–{TARGET_MS} ms", "NO")]
    ratio = statistics.median(ticks) / max(statistics.median(floor), 1e-6)
    met = len(ticks) == len(kuvelo) and all(0 <= late <= TARGET_MS / 1000 for late in ticks)
    missed = len(kuvelo) - len(ticks)
    return [(name, f"{_spread(ticks)}; Kuvelo.bmp renamed" + (f"; {missed} marks without a tick" if missed else ""),
             f"{_spread(floor)} (a sleep to the mark and a rename)", f"{ratio:.2f}×", f"all 0–{TARGET_MS} ms",
             "yes" if met else "NO")]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--minutes", type=int, default=10)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kuvelo-lateness-")
    try:
        measurement = start(args.build, work)
        end = math.floor(time.time() / 60 + args.minutes) * 60 + 5
        log(f"watching {args.minutes} minute marks ({end - time.time():.0f} s) ...")
        try:
            while time.time() < end:
                for p in measurement.programs:
                    if p.proc.poll() is not None:
                        raise RuntimeError(f"{p.name} ended during the measurement")
                time.sleep(1)
        finally:
            results = measurement.stop()
        for row in rows(results):
            print(" | ".join(str(cell) for cell in row))
        print("each tick, ms after its mark:",
              " ".join("none" if late is None else f"{late * 1000:.1f}" for late in results["kuvelo"]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
