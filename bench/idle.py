"""Idle: CPU per minute, the ticks included, and context switches per minute
(wake-ups, and preemptions on a busy machine), of the
program and its X server (less an idle control server), against xclock and
oclock, which also update once a minute.

Counted by perf over every thread the span saw: summing the threads alive at
two moments loses what threads that ended between them used (Qt's pool
threads end half a minute after their work) and can even run backwards. The
sum of live threads is shown beside it."""

import subprocess
from pathlib import Path

from common import IDLE_HEAD, IDLE_TAIL, fmt_ms, spawn, verdict
from servers import control_rate

IDLE_KEYS = ("idle 0", "idle 1", "idle 2", "xclock", "oclock")


def span(marks):
    return marks[0] - IDLE_HEAD, marks[-1] + IDLE_TAIL


def start_counting(programs, control, seconds, work):
    """perf stat on every idle program and its server, and on the control
    server, for `seconds` from now; {name: (process, output)}."""
    pids = {"control X": control.xvfb.pid}
    for key in IDLE_KEYS:
        pids[key] = programs[key].pid
        pids[f"{key} X"] = programs[key].display.xvfb.pid
    running = {}
    for name, pid in pids.items():
        out = Path(work) / f"perf-{name.replace(' ', '-')}.txt"
        running[name] = (spawn(["perf", "stat", "-e", "task-clock,context-switches", "-x,", "-p", str(pid),
                                "-o", str(out), "--", "sleep", f"{seconds:.1f}"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), out)
    return running


def read_counts(running):
    """{name: (cpu seconds, context switches)} of the perf runs that gave both."""
    counts = {}
    for name, (proc, out) in running.items():
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            continue
        values = {}
        for line in out.read_text(errors="replace").splitlines():
            fields = line.split(",")
            if len(fields) > 2 and not line.startswith("#"):
                # A process that never ran in the span is "not counted".
                try:
                    values[fields[2]] = 0.0 if fields[0] == "<not counted>" else float(fields[0])
                except ValueError:
                    pass
        if "task-clock" in values and "context-switches" in values:
            counts[name] = (values["task-clock"] / 1000, values["context-switches"])
    return counts


def rows(m):
    marks = m["marks"]
    span_start, span_end = span(marks)
    minutes = (span_end - span_start) / 60
    control = m["controls"]["1080p"]
    counts = m.get("idle_counts", {})

    def live_sum(key):
        p = m["programs"][key]
        cpu, xcpu, seconds = p.between(span_start, span_end)
        xcpu = max(0.0, xcpu - control_rate(control, span_start, span_end) * seconds)
        return (cpu + xcpu) / minutes

    def idle(key):
        """(cpu + server less control per minute, wake-ups per minute) by perf."""
        if key not in counts or f"{key} X" not in counts or "control X" not in counts:
            return None
        cpu, switches = counts[key]
        xcpu = max(0.0, counts[f"{key} X"][0] - counts["control X"][0])
        return (cpu + xcpu) / minutes, switches / minutes

    rows = []
    xclock, oclock = idle("xclock"), idle("oclock")
    for mode, target in ((0, 1.5), (1, 1.5), (2, None)):
        key = f"idle {mode}"
        ours = idle(key)
        # A baseline counted as nothing (its server's share lost in the
        # control's noise on a busy machine) gives no ratio.
        if not ours or not xclock or xclock[0] <= 0:
            rows.append((f"Idle CPU + X per minute, ticks included, mode {mode}", "not counted (perf)",
                         f"live threads: {fmt_ms(live_sum(key))} against xclock {fmt_ms(live_sum('xclock'))}",
                         "—", f"≤ {target}×" if target else "report", "—"))
            continue
        r = ours[0] / xclock[0]
        rows.append((f"Idle CPU + X per minute, ticks included, mode {mode}",
                     f"{fmt_ms(ours[0])}, {ours[1]:.1f} switches (live threads alone: {fmt_ms(live_sum(key))})",
                     f"{fmt_ms(xclock[0])}, {xclock[1]:.1f} switches (xclock); oclock {fmt_ms(oclock[0])} = "
                     f"{ours[0] / oclock[0]:.2f}×" if oclock and oclock[0] > 0 else f"{fmt_ms(xclock[0])} (xclock)",
                     f"{r:.2f}×", f"≤ {target}×" if target else "report", verdict(r, target) if target else "—"))
    return rows
