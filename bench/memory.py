"""Memory: resident, unique (USS) and proportional (PSS) memory after start
against a minimal Qt window in the same font, and between minutes on the
desktop against the same with the built-in picture."""

from pathlib import Path

from common import verdict


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def sizes(pid):
    """(resident, unique, proportional) KiB; unique is what the process alone
    holds, proportional its share of what it holds with others."""
    fields = {}
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines()[1:]:
        name, _, value = line.partition(":")
        parts = value.split()
        if parts and parts[0].isdigit():
            fields[name] = int(parts[0])
    return (fields.get("Rss", 0), fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0),
            fields.get("Pss", 0))


def _mib(kib):
    return f"{kib / 1024:.1f} MiB"


def rows(m, SIZES):
    rows = []
    minimal = m["rss"]["minimal"]
    for mode in (0, 1, 2):
        ours = m["rss"][f"idle {mode}"]
        r = ours[0] / minimal[0]
        rows.append((f"Resident memory after start, mode {mode}",
                     f"{_mib(ours[0])} (USS {_mib(ours[1])}, PSS {_mib(ours[2])})",
                     f"{_mib(minimal[0])} (minimal Qt window, same font; USS {_mib(minimal[1])} = "
                     f"{ours[1] / minimal[1]:.2f}×, PSS {_mib(minimal[2])} = {ours[2] / minimal[2]:.2f}×)",
                     f"{r:.2f}×", "≤ 1.2×", verdict(r, 1.2)))
    return rows


def between_rows(m, SIZES):
    rows = []
    for label in ("4K", "1080p"):
        w, h = SIZES[label]
        extra = (m["between"][f"x11 {label}"] - m["between"]["idle 2"]) * 1024
        rows.append((f"Resident memory between minutes, wallpaper at {w} × {h}",
                     f"{m['between'][f'x11 {label}'] / 1024:.0f} MiB",
                     f"{m['between']['idle 2'] / 1024:.0f} MiB (the same with the built-in picture)",
                     f"{extra / (w * h * 4):.2f} pictures", "report", "—"))
    return rows
