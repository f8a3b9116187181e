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
  same trace; the bytes written per minute (/proc/PID/io) against the bytes
  of the rows the hands changed.
- The tick after each real minute mark (lateness): the rename of "Kuvelo.bmp"
  by a Kuvelo on the real clock, against a sleeper's rename at the mark.
- Idle CPU and wake-ups per minute, the ticks included, against xclock and
  oclock, which also update once a minute; resident memory after start
  against a minimal Qt window in the same font, unique and proportional
  memory beside it.
- In process (kuvelo_bench): the window's tick on a 4096 px picture against
  the same hands on a 256 px one; the figure interpreter against QPainter
  drawing the same primitives, repeated and randomly interleaved, as a median
  ratio; many ticks for growth.

The programs run under libfaketime with a wall clock that starts just before
a full minute (the monotonic clock is left alone, so Qt's timers keep real
time), so even --quick holds minute marks. A steady minute is measured
whole, from half-way after the tick before it to half-way before the next.

Each part lives in the module named after what it measures: minute,
desktops (the minute through xfdesktop and caja), disk,
idle, lateness, memory, inprocess; session runs them all over the same minutes, on
the servers of servers.
"""

import argparse
import shutil
import signal
import sys
import tempfile

import desktops
import disk
import idle
import inprocess
import lateness
import memory
import minute
from common import CONVERT, SIZES, TICK_TO_TICK, WARM_MARKS, log
from session import measure


def table(b, figure_runs, m):
    steady = m["marks"][WARM_MARKS:]
    walls, forced = disk.trace_results(m, steady)
    rows = minute.rows(m, walls, steady, TICK_TO_TICK)
    rows += desktops.rows(m)
    rows.append(inprocess.window_tick_row(b))
    rows.append(inprocess.over_wallpaper_row(b))
    rows.append(inprocess.many_themes_row(b))
    rows.append(minute.big_screen_row(m, steady))
    rows += disk.rows(m, forced, steady, TICK_TO_TICK)
    rows += idle.rows(m)
    rows += lateness.rows(m["lateness"])
    rows += memory.rows(m, SIZES)
    rows += memory.between_rows(m, SIZES)
    rows += inprocess.figure_rows(figure_runs)
    rows += inprocess.soak_rows(b)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--quick", action="store_true", help="one steady minute and fewer repetitions")
    args = parser.parse_args()
    # Ended from outside, the run still ends everything it started; Ctrl-C
    # too where the shell that started the run had it ignored.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda number, _: sys.exit(128 + number))

    b, figure_runs = inprocess.run_benchmarks(args.build, args.quick)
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
    steady = len(m["marks"]) - WARM_MARKS
    print(f"\n{len(m['marks'])} minute marks, {steady} of them steady (the first {WARM_MARKS} write the "
          f"bitmap's two copies whole); a steady minute's cost is what the program and its X server (less an "
          f"idle control server of the same size) used over the whole minute, {TICK_TO_TICK[0]:+.0f} s to "
          f"{TICK_TO_TICK[1]:+.0f} s about its mark, shown as the median and the min–max of the minutes; the "
          f"first mark brings the clock onto the desktop. Peers: median and min–max of "
          f"{len(next(iter(m['peers'].values())))} runs, {CONVERT}.")


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        log("interrupted: what the run started has ended")
        sys.exit(130)
