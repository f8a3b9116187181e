"""The run itself: Kuvelo in scratch program directories on X servers of
their own beside the programs it is measured against, all sampled together
over the same minute marks."""

import datetime
import shutil
import time
from pathlib import Path

import desktops
import disk
import idle
import lateness
import memory
from common import BIG_SCREEN, WARM_MARKS, FAKE_START, IDLE_TAIL, LEAD_SECONDS, MARK_WINDOW, SIZES, TICK_TO_TICK, find_faketime, log
from minute import make_picture, picture_size, run_peer
from servers import Display, Program, stop_all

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
    # File times stay real: shifted, fontconfig rescans every font at each start.
    return {"LD_PRELOAD": faketime_lib, "FAKETIME_DONT_FAKE_MONOTONIC": "1", "NO_FAKE_STAT": "1",
            "FAKETIME": now.strftime("@%Y-%m-%d %H:%M:%S")}



def measure(build, quick, work):
    kuvelo = Path(build).resolve() / "kuvelo"
    minimal = Path(build).resolve() / "bench" / "kuvelo_minimal_window"
    faketime_lib = find_faketime()
    # The first two minutes write both copies of the bitmap whole; the
    # minutes after them are the steady ones.
    marks_wanted = WARM_MARKS + (1 if quick else 3)
    peer_runs = 2 if quick else 4

    pictures = {}
    for label, size in SIZES.items():
        pictures[label] = Path(work) / "pictures" / f"theme-{label}.bmp"
        pictures[label].parent.mkdir(parents=True, exist_ok=True)
        make_picture(pictures[label], size)

    displays, programs, peers, controls, traces = [], {}, {}, {}, {}
    late = None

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
        desktop_sessions = {}
        for kind in desktops.KINDS:
            for side in ("kuvelo", "peer"):
                d = display(f"desktop-{side}-{kind}", SIZES["1080p"])
                desktop_sessions[f"{side} {kind}"] = (d, desktops.start(kind, d, work))
            plan.append((f"desktop {kind}", desktop_sessions[f"kuvelo {kind}"][0], "desktop", kind))
        plan.append(("x11 big", display("x11-big", BIG_SCREEN), "kuvelo", ("x11", "4K")))
        for mode in (0, 1, 2):
            plan.append((f"idle {mode}", display(f"idle-{mode}", SIZES["1080p"]), "idle", mode))
        for other in ("xclock", "oclock", "minimal"):
            plan.append((other, display(other, SIZES["1080p"]), "other", other))

        # On the real clock, over the same minutes: its marks are the real ones.
        late = lateness.start(build, work)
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
                            "-e", "trace=" + ",".join(disk.SYNC_CALLS + disk.NAMING_CALLS + disk.WRITE_CALLS
                                                      + ("poll", "ppoll"))]
                    argv += [a for k, v in env.items() for a in ("-E", f"{k}={v}")] + ["./kuvelo"]
                    env = {}
                programs[key] = Program(key, argv, pdir, d, env, pdir / "kuvelo.log")
            elif kind == "desktop":
                ini = env_ini(1, pictures["1080p"], schedule_to_wallpaper=True)
                pdir = program_dir(work, key.replace(" ", "-"), kuvelo, ini)
                env = {**desktop_sessions[f"kuvelo {detail}"][1]["env"], **fake_clock(faketime_lib, started)}
                programs[key] = Program(key, ["./kuvelo"], pdir, d, env, pdir / "kuvelo.log")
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
        snapshots = {k: [] for k in programs if k.startswith(("x11 ", "trace "))}
        peer_results = {}
        peer_queue = [(setter, label) for _ in range(peer_runs) for setter in ("feh", "hsetroot", "gsettings")
                      for label in SIZES]
        idle_start, idle_end = idle.span(marks)
        counting = None
        steady = marks[WARM_MARKS:]
        desktop_counting, peers_run, desktop_peer_cpu = None, [], {}
        log(f"measuring {marks_wanted} minute marks ({end - time.time():.0f} s) ...")
        while time.time() < end:
            now = time.time()
            sample_all()
            if counting is None and now >= idle_start:
                counting = idle.start_counting(programs, controls["1080p"], idle_end - now, work)
            # Through the real desktops: counted a minute at a time over the
            # steady minutes, the peers run at each steady mark as Kuvelo ticks.
            if desktop_counting is None and now >= steady[0] + TICK_TO_TICK[0]:
                desktop_counting = {"control": desktops.count_minutes([controls["1080p"].xvfb.pid], len(steady),
                                                                      work, "control")}
                for name, (d, session) in desktop_sessions.items():
                    pids = session["pids"] + ([programs[f"desktop {name.split()[1]}"].pid]
                                              if name.startswith("kuvelo") else [])
                    desktop_counting[f"{name} program"] = desktops.count_minutes(pids, len(steady), work, name)
                    desktop_counting[f"{name} x"] = desktops.count_minutes([d.xvfb.pid], len(steady), work,
                                                                           f"{name} X")
            due = [mark for mark in steady if mark <= now and mark not in peers_run]
            if due:
                peers_run.append(due[0])
                for kind in desktops.KINDS:
                    out = Path(work) / f"desktop-peer-{kind}-{len(peers_run) % 2}.bmp"
                    desktop_peer_cpu.setdefault(kind, []).append(desktops.run_peer(
                        kind, desktop_sessions[f"peer {kind}"][1], pictures["1080p"], SIZES["1080p"], out))
            if not rss and now - started > 8:
                rss = {k: memory.sizes(p.pid) for k, p in programs.items()
                       if k.startswith("idle") or k == "minimal"}
            # The bitmap as each tick left it, to tell which rows it changed.
            for k, taken in snapshots.items():
                due = [mark for mark in marks if mark + MARK_WINDOW[1] <= now and mark not in (t for t, _ in taken)]
                if due:
                    taken.append((due[0], disk.row_digests(programs[k].cwd / "Kuvelo.bmp")))
            # The peers run between the marks, never next to a tick.
            near_mark = any(m - 12 <= now <= m + MARK_WINDOW[1] for m in marks)
            if peer_queue and not near_mark and now - started > 8:
                setter, label = peer_queue.pop(0)
                peer_results.setdefault((setter, label), []).append(
                    run_peer(peers[(setter, label)], pictures[label], setter, work))
                continue
            time.sleep(0.25)
        # Between minutes, well after the last mark's tick.
        between = {k: memory.resident_kib(p.pid) for k, p in programs.items() if k.startswith("x11 ") or k == "idle 2"}
        while peer_queue:  # what the gaps did not hold
            setter, label = peer_queue.pop(0)
            peer_results.setdefault((setter, label), []).append(
                run_peer(peers[(setter, label)], pictures[label], setter, work))
        sample_all()
        idle_counts = idle.read_counts(counting or {})
        desktop_minutes = {}
        for name, run in (desktop_counting or {}).items():
            if name == "control":
                desktop_minutes["control"] = desktops.read_minutes(run)
            else:
                side, part = name.rsplit(" ", 1)
                desktop_minutes.setdefault(side, {})[part] = desktops.read_minutes(run)
    finally:
        stop_all(programs.values(), displays)
        tick_lateness = late.stop() if late else None
    return dict(programs=programs, controls=controls, marks=marks, started=started, rss=rss, between=between,
                lateness=tick_lateness, peers=peer_results, traces=traces, snapshots=snapshots, idle_counts=idle_counts,
                desktop_minutes=desktop_minutes, desktop_peer_cpu=desktop_peer_cpu, pictures=pictures, plan=plan)

