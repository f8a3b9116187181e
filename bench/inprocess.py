"""In process (kuvelo_bench): the window's tick on a 4096 px picture against
the same hands on a 256 px one; the figure interpreter against QPainter
drawing the same primitives, repeated and randomly interleaved, as a median
ratio; many ticks for growth."""

import json
import statistics
import subprocess
from pathlib import Path

from common import fmt_ms, log, verdict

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
    for b in run_kuvelo_bench(build, ["--benchmark_filter=BM_Tick|BM_StartWithThemes|BM_CloseWithThemes"], "tick"):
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



def window_tick_row(b):
    t256, t4096 = b["BM_TickWindow/256"], b["BM_TickWindow/4096"]
    r = ms_of(t4096) / ms_of(t256)
    return ("Window tick, 4096 × 4096 picture (same hands)", fmt_ms(ms_of(t4096) / 1000),
            f"{fmt_ms(ms_of(t256) / 1000)} (256 × 256 picture)", f"{r:.2f}×", "≤ 2×", verdict(r, 2))


def over_wallpaper_row(b):
    plain, over = b["BM_TickWallpaper/over4k:0"], b["BM_TickWallpaper/over4k:1"]
    r = ms_of(over) / ms_of(plain)
    return ("Desktop minute over a 3840 × 2160 wallpaper (in process, file written)", fmt_ms(ms_of(over) / 1000),
            f"{fmt_ms(ms_of(plain) / 1000)} (the clock alone)", f"{r:.2f}×", "≤ 2×", verdict(r, 2))


def many_themes_row(b):
    few, many = b["BM_StartWithThemes/2000"], b["BM_StartWithThemes/20000"]
    r = ms_of(many) / ms_of(few)
    return ("Window start, 20 000 themes in Env.ini", fmt_ms(ms_of(many) / 1000),
            f"{fmt_ms(ms_of(few) / 1000)} (2 000 themes)", f"{r:.2f}×", "≤ 10×", verdict(r, 10))


def close_rows(b):
    """The close's write over 200 000 themes against 20 000: it grows no faster
    than the file, and with nothing changed it writes nothing."""
    rows = []
    for changed, what in ((0, "nothing changed"), (1, "one key changed")):
        few = b[f"BM_CloseWithThemes/themes:20000/changed:{changed}"]
        many = b[f"BM_CloseWithThemes/themes:200000/changed:{changed}"]
        r = ms_of(many) / ms_of(few)
        rows.append((f"Close, 200 000 themes in Env.ini, {what}", fmt_ms(ms_of(many) / 1000),
                     f"{fmt_ms(ms_of(few) / 1000)} (20 000 themes)", f"{r:.2f}×", "≤ 10×", verdict(r, 10)))
    return rows


def figure_rows(figure_runs):
    rows = []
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
    return rows


def soak_rows(b):
    soak = b["BM_TickSoak"]
    return [(f"After {soak['ticks']:.0f} wallpaper ticks: RSS growth", f"{soak['rss_growth_kib']:.0f} KiB",
             f"{soak['rss_before_kib'] / 1024:.0f} MiB at the start", "—", "none beyond noise", "—"),
            (f"After {soak['ticks']:.0f} wallpaper ticks: open files growth", f"{soak['fd_growth']:.0f}",
             "", "—", "none", "yes" if soak["fd_growth"] <= 0 else "NO")]
