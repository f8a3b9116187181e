"""The whole wallpaper minute: Kuvelo's program and X server against a
shell-style minute of ImageMagick and a root setter, and the X server's
cost after the first minute on a big screen."""

import os
import statistics
import subprocess
import time
from pathlib import Path

from common import CONVERT, MARK_WINDOW, SIZES, fmt_ms, spawn, verdict
from servers import control_rate

_sizes = {}


def picture_size(path):
    return _sizes[str(path)]


def make_picture(path, size):
    w, h = size
    subprocess.run([CONVERT, "-size", f"{w}x{h}", "gradient:#3060a0-#f0c080", "-swirl", "90",
                    f"BMP3:{path}"], check=True, timeout=120)
    _sizes[str(path)] = size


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



def minute_cost(m, key, control, mark):
    """(program cpu, server cpu less the control's) of the tick at a mark."""
    p = m["programs"][key]
    start, end = mark + MARK_WINDOW[0], mark + MARK_WINDOW[1]
    cpu, xcpu, span = p.between(start, end)
    return cpu, max(0.0, xcpu - control_rate(control, start, end) * span)



def _range(values):
    return f"{fmt_ms(min(values))}–{fmt_ms(max(values))}"


def _minutes(m, key, control, steady, window):
    """Program and server cpu of each steady minute, the whole minute."""
    costs = []
    p = m["programs"][key]
    for mark in steady:
        start, end = mark + window[0], mark + window[1]
        cpu, xcpu, span = p.between(start, end)
        costs.append((cpu, max(0.0, xcpu - control_rate(control, start, end) * span)))
    return costs


def rows(m, walls, steady, window):
    rows = []

    def peer(setter, label):
        runs = m["peers"][(setter, label)]
        return runs, tuple(statistics.median(r[i] for r in runs) for i in range(3))

    def ratio_cell(ours, theirs):
        r = statistics.median(ours) / statistics.median(theirs)
        return r, f"{r:.2f}× ({min(ours) / max(theirs):.2f}–{max(ours) / min(theirs):.2f})"

    for label in ("4K", "1080p"):
        w, h = SIZES[label]
        costs = _minutes(m, f"x11 {label}", m["controls"][label], steady, window)
        totals = [c[0] + c[1] for c in costs]
        cpu, xcpu = statistics.median(c[0] for c in costs), statistics.median(c[1] for c in costs)
        wall = walls.get(label) or []
        wall_text = f", tick {fmt_ms(statistics.median(wall))} wall" if wall else ""
        ours = (f"{fmt_ms(statistics.median(totals))} ({_range(totals)}; CPU {fmt_ms(cpu)} + X {fmt_ms(xcpu)}"
                f"{wall_text})")
        for setter, target in (("feh", 0.03 if label == "4K" else 0.15), ("hsetroot", None)):
            runs, (pcpu, pxcpu, pwall) = peer(setter, label)
            r, cell = ratio_cell(totals, [a + b for a, b, _ in runs])
            rows.append((f"Whole minute at {w} × {h}, X11 root" + ("" if setter == "feh" else ", again"),
                         ours if setter == "feh" else "″",
                         f"{fmt_ms(pcpu + pxcpu)} ({_range([a + b for a, b, _ in runs])}; convert + {setter} "
                         f"-center: CPU {fmt_ms(pcpu)} + X {fmt_ms(pxcpu)}, {fmt_ms(pwall)} wall)",
                         cell, f"≤ {target}×" if target else "report",
                         verdict(r, target) if target else "—"))
    for label in ("4K", "1080p"):
        w, h = SIZES[label]
        costs = _minutes(m, f"gsettings {label}", m["controls"][label], steady, window)
        totals = [c[0] + c[1] for c in costs]
        runs, (pcpu, pxcpu, pwall) = peer("gsettings", label)
        r, cell = ratio_cell(totals, [a + b for a, b, _ in runs])
        rows.append((f"Whole minute at {w} × {h}, GSettings (keyfile store)",
                     f"{fmt_ms(statistics.median(totals))} ({_range(totals)})",
                     f"{fmt_ms(pcpu + pxcpu)} ({_range([a + b for a, b, _ in runs])}; convert + gsettings set, "
                     f"{fmt_ms(pwall)} wall)", cell, "report", "—"))
    return rows


def big_screen_row(m, steady):
    big = m["controls"]["big"]
    marks = m["marks"]
    first = minute_cost(m, "x11 big", big, marks[0])[1]
    later = [minute_cost(m, "x11 big", big, mark)[1] for mark in steady]
    r = statistics.median(later) / first if first else float("inf")
    return ("X server CPU per minute, 4096 × 4096 screen, after the first",
            f"{fmt_ms(statistics.median(later))} ({_range(later)})",
            f"{fmt_ms(first)} (the first minute)", f"{r:.2f}×", "≤ 0.1×", verdict(r, 0.1))
