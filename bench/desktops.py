"""The minute through real desktops: Kuvelo with xfdesktop on xfconfd, and
with caja on dconf, against convert and xfconf-query or gsettings set
handing the same desktop a new picture, each on its own X server with its
own bus and scratch home. Counted by perf over every thread, minute by
minute from one tick to the next: the program or the peer's commands, the
desktop's drawer and its settings store, and the X server less an idle
control server."""

import os
import statistics
import subprocess
import time
from pathlib import Path

from common import CONVERT, fmt_ms, spawn

XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"
DCONF_SERVICE = "/usr/libexec/dconf-service"
BACKDROP = "/backdrop/screen0/monitorscreen/workspace0"
KINDS = {
    # kind: (what the row calls it, Kuvelo's environment on it, the peer's setter)
    "xfce": ("xfdesktop", {"XDG_CURRENT_DESKTOP": "XFCE"}, "xfconf-query"),
    "caja": ("caja on dconf", {"XDG_CURRENT_DESKTOP": "MATE", "GSETTINGS_BACKEND": "dconf"}, "gsettings set"),
}


def _wait(what, ready, seconds=20):
    deadline = time.time() + seconds
    while not ready():
        if time.time() > deadline:
            raise RuntimeError(f"{what} did not start")
        time.sleep(0.1)


def _owns(env, name):
    return subprocess.run(["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
                           "-m", "org.freedesktop.DBus.GetNameOwner", name], env=env,
                          capture_output=True).returncode == 0


def _run(argv, env):
    subprocess.run(argv, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)


def start(kind, display, work):
    """The desktop of that kind on the display, showing a picture of the
    user's own: the store and the drawer, and the environment to reach them."""
    env = {**display.env, **KINDS[kind][1]}
    wallpaper = Path(work) / f"wallpaper-{display.name}.png"
    w, h = display.size
    _run([CONVERT, "-size", f"{w}x{h}", "gradient:#204060-#a0c0e0", str(wallpaper)], env)
    log_file = open(display.home / f"{kind}.log", "w")
    procs = []
    if kind == "xfce":
        procs.append(spawn([XFCONFD], env=env, stdout=log_file, stderr=subprocess.STDOUT))
        _wait("xfconfd", lambda: _owns(env, "org.xfce.Xfconf"))
        for prop, kind_of, value in (("last-image", "string", str(wallpaper)), ("image-style", "int", "1")):
            _run(["xfconf-query", "-c", "xfce4-desktop", "-n", "-p", f"{BACKDROP}/{prop}", "-t", kind_of, "-s",
                  value], env)
        procs.append(spawn(["xfdesktop", "--disable-wm-check"], env=env, stdout=log_file, stderr=subprocess.STDOUT))
    else:
        env["GSETTINGS_BACKEND"] = "dconf"
        procs.append(spawn([DCONF_SERVICE], env=env, stdout=log_file, stderr=subprocess.STDOUT))
        _wait("dconf-service", lambda: _owns(env, "ca.desrt.dconf"))
        _run(["gsettings", "set", "org.mate.background", "picture-filename", str(wallpaper)], env)
        _run(["gsettings", "set", "org.mate.background", "picture-options", "centered"], env)
        procs.append(spawn(["caja", "--force-desktop", "-n"], env=env, stdout=log_file, stderr=subprocess.STDOUT))
    display.procs.extend(procs)  # ended with the display, before its server
    _wait(f"{kind}'s desktop window", lambda: b"window" in subprocess.run(
        ["xprop", "-root", "_NET_CLIENT_LIST"], env=env, capture_output=True).stdout)
    return {"env": env, "pids": [p.pid for p in procs]}


def run_peer(kind, desktop, picture, size, out):
    """convert draws two hands into the picture and the setter hands it to
    the desktop under a new name; the CPU of both."""
    w, h = size
    cx, cy = w // 2, h // 2
    commands = [[CONVERT, str(picture), "-stroke", "black", "-strokewidth", "3",
                 "-draw", f"line {cx},{cy} {cx - 200},{cy - 250}",
                 "-draw", f"line {cx},{cy} {cx + 60},{cy + 220}", f"BMP3:{out}"]]
    if kind == "xfce":
        commands.append(["xfconf-query", "-c", "xfce4-desktop", "-p", f"{BACKDROP}/last-image", "-s", str(out)])
    else:
        commands.append(["gsettings", "set", "org.mate.background", "picture-filename", str(out)])
    cpu = 0.0
    for argv in commands:
        p = spawn(argv, env=desktop["env"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed with {p.returncode}")
        cpu += usage.ru_utime + usage.ru_stime
    return cpu


def count_minutes(pids, minutes, work, name):
    """perf stat over every thread of the processes, one figure a minute from
    now; the process and its output."""
    out = Path(work) / f"perf-minutes-{name}.txt"
    proc = spawn(["perf", "stat", "-e", "task-clock", "-x,", "-I", "60000", "--interval-count", str(minutes),
                  "-p", ",".join(str(p) for p in pids), "-o", str(out)],
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return proc, out


def read_minutes(counting):
    """CPU seconds of each minute of a count_minutes run."""
    proc, out = counting
    try:
        proc.wait(90)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    minutes = []
    for line in out.read_text(errors="replace").splitlines():
        fields = line.split(",")
        if len(fields) > 3 and not line.startswith("#") and fields[3] == "task-clock":
            try:
                minutes.append(0.0 if fields[1] == "<not counted>" else float(fields[1]) / 1000)
            except ValueError:
                minutes.append(float("nan"))
    return minutes


def rows(m):
    rows = []
    results = m.get("desktop_minutes", {})
    control = results.get("control")
    for kind, (name, _, setter) in KINDS.items():
        ours, theirs = results.get(f"kuvelo {kind}"), results.get(f"peer {kind}")
        peer_cpu = m.get("desktop_peer_cpu", {}).get(kind, [])
        if not ours or not theirs or not control or not peer_cpu:
            rows.append((f"Whole minute at 1920 × 1080 through {name}", "not measured", "", "—", "report", "—"))
            continue
        n = min(len(ours["program"]), len(theirs["program"]), len(control), len(peer_cpu))

        def total(side, i, commands=0.0):
            return side["program"][i] + commands + max(0.0, side["x"][i] - control[i])

        kuvelo = [total(ours, i) for i in range(n)]
        peer = [total(theirs, i, peer_cpu[i]) for i in range(n)]
        ratios = [a / b for a, b in zip(kuvelo, peer)]
        rows.append((f"Whole minute at 1920 × 1080 through {name} (tick to tick)",
                     f"{fmt_ms(statistics.median(kuvelo))} ({fmt_ms(min(kuvelo))}–{fmt_ms(max(kuvelo))}; "
                     f"Kuvelo, {name} and X)",
                     f"{fmt_ms(statistics.median(peer))} ({fmt_ms(min(peer))}–{fmt_ms(max(peer))}; convert + "
                     f"{setter} + {name} and X)",
                     f"{statistics.median(ratios):.2f}× ({min(ratios):.2f}–{max(ratios):.2f})", "report", "—"))
    return rows
