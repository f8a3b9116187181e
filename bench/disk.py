"""The disk: the bytes forced to it for "Kuvelo.bmp" (strace counts the sync
calls), the tick's wall time from the same trace, and the bytes written."""

import hashlib
import os
import re
import statistics
from pathlib import Path

SYNC_CALLS = ("fsync", "fdatasync", "sync_file_range", "syncfs", "sync", "msync")
# Calls that name a file written without a name (O_TMPFILE): its sync shows
# only "#inode (deleted)", so the name comes from the link made for it.
NAMING_CALLS = ("linkat",)
# What puts bytes into a file; counted where the file is the clock's bitmap,
# its hidden copies, or a nameless file of Kuvelo's (a whole write).
WRITE_CALLS = ("write", "pwrite64", "writev")
WRITTEN = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(write|pwrite64|writev)\(\d+<([^>]*)>.*\)\s+=\s+(\d+)")
LINE = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?).*?(?:<(\d+\.\d+)>)?$")


def read_trace(path):
    calls = []
    for line in Path(path).read_text(errors="replace").splitlines():
        m = LINE.match(line)
        if m:
            calls.append((int(m[1]), float(m[2]), m[3], m[4], float(m[6] or 0)))
    return calls


def tick_walls(calls, marks, main_pid):
    """For each mark, the time from the main thread's wake-up at it to its
    next wait: the tick's wall time."""
    polls = [c for c in calls if c[0] == main_pid and c[2] in ("poll", "ppoll")]
    walls = []
    for mark in marks:
        for i, c in enumerate(polls[:-1]):
            end = c[1] + c[4]
            if mark - 1.5 <= end <= mark + 2.5 and c[4] > 1.0:  # a long wait that ended at the mark
                walls.append(polls[i + 1][1] - end)
                break
    return walls


CALL_START = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(\w+)\((.*)")
FD_ARG = re.compile(r"^(\d+)<([^>]*)>")
LINK_FROM_FD = re.compile(r'"/proc/self/fd/(\d+)",\s*[^,]+,\s*"([^"]+)"')
TEMPORARY = re.compile(r"^\.(.+)\.[0-9a-f]{8}$")  # AtomicFile's hidden name beside the target


def synced_files(path):
    """The name of the file each sync call forced to the disk, in order: the
    sync's own file, or for a file without a name the one it was linked to
    next, with a temporary name taken back to its target's. A call that
    syncs a whole file system gives "(everything)". Calls that did not
    complete in the trace count too."""
    starts = []
    for line in Path(path).read_text(errors="replace").splitlines():
        m = CALL_START.match(line)
        if m and m[3] in SYNC_CALLS + NAMING_CALLS:
            starts.append((float(m[2]), m[3], m[4]))
    names = []
    for i, (_, call, args) in enumerate(starts):
        if call in NAMING_CALLS:
            continue
        fd = FD_ARG.match(args)
        if call in ("syncfs", "sync") or not fd:
            names.append("(everything)")
            continue
        name = os.path.basename(fd[2])
        if name.startswith("#"):
            name = "(a file without a name)"
            for _, later, later_args in starts[i + 1:]:
                link = LINK_FROM_FD.search(later_args) if later == "linkat" else None
                if link and link[1] == fd[1]:
                    name = os.path.basename(link[2])
                    break
        temporary = TEMPORARY.match(name)
        names.append(temporary[1] if temporary else name)
    return names


CLOCK_FILES = ("Kuvelo.bmp", "Kuvelo-a.bmp", "Kuvelo-b.bmp", "(everything)", "(a file without a name)")


def bitmap_writes(path):
    """(time, bytes) of every write into the clock's bitmap files in the
    program directory beside the trace: the bitmap, its copies, and the
    temporaries, named or not yet named, of their whole writes."""
    folder = str(Path(path).parent) + "/"
    writes = []
    for line in Path(path).read_text(errors="replace").splitlines():
        m = WRITTEN.match(line)
        if not m or not m[4].startswith(folder):
            continue
        name = m[4][len(folder):]
        if ("Kuvelo" in name and ".bmp" in name) or (name.startswith("#") and name.endswith("(deleted)")):
            writes.append((float(m[2]), int(m[5])))
    return writes


def row_digests(path):
    """(bytes of a row, a digest of each row) of a 24-bit bitmap file; None
    where there is none yet."""
    try:
        data = Path(path).read_bytes()
    except FileNotFoundError:
        return None
    width = int.from_bytes(data[18:22], "little")
    row_bytes = (width * 3 + 3) // 4 * 4
    offset = int.from_bytes(data[10:14], "little")
    return row_bytes, [hashlib.blake2b(data[at:at + row_bytes], digest_size=8).digest()
                       for at in range(offset, len(data), row_bytes)]


def changed_row_bytes(before, after):
    """The bytes of the rows that differ between two snapshots."""
    if before is None or after is None or len(before[1]) != len(after[1]):
        return None
    return after[0] * sum(a != b for a, b in zip(before[1], after[1]))


def trace_results(m, steady):
    """Per size: the ticks' wall times and (sync calls on the clock's files,
    bytes forced per minute, the syncs seen on other files)."""
    walls, forced = {}, {}
    for key, path in m["traces"].items():
        calls = read_trace(path)
        main_pid = min(c[0] for c in calls) if calls else 0
        walls[key.split()[1]] = tick_walls(calls, steady, main_pid)
        # The whole run, the start and the close included.
        synced = synced_files(path)
        on_clock = sum(name in CLOCK_FILES for name in synced)
        size = m["pictures"][key.split()[1]].stat().st_size
        others = {name: synced.count(name) for name in sorted(set(synced)) if name not in CLOCK_FILES}
        forced[key.split()[1]] = (on_clock, on_clock * size / len(m["marks"]), others)
    return walls, forced


def rows(m, forced, steady, window):
    rows = []
    for label in ("4K", "1080p"):
        count, per_minute, others = forced.get(label, (0, 0, {}))
        # The files that must be synced show that the trace sees syncs at all.
        seen = ", ".join(f"{name} {n}" for name, n in others.items()) or "none"
        rows.append((f"Disk bytes forced per minute for \"Kuvelo.bmp\", {label}", f"{per_minute:.0f} B",
                     f"{count} sync calls on it in {len(m['marks'])} minutes (synced: {seen})", "—", "0",
                     ("yes" if per_minute == 0 else "NO") if others else "no syncs seen"))
    for label in ("4K", "1080p"):
        key = f"trace {label}"
        shots = dict(m["snapshots"].get(key, []))
        writes = bitmap_writes(m["traces"][key]) if key in m["traces"] else []
        marks = m["marks"]
        written, touched, dirtied = [], [], []
        for mark in steady:
            earlier = marks[marks.index(mark) - 1]
            changed = changed_row_bytes(shots.get(earlier), shots.get(mark))
            if changed:
                start, end = mark + window[0], mark + window[1]
                written.append(sum(n for t, n in writes if start <= t < end))
                touched.append(changed)
                dirtied.append(m["programs"][f"x11 {label}"].counted(start, end)[0])
        if not written:
            rows.append((f"Disk bytes written per minute, {label}", "not measured", "", "—", "≤ 2×", "—"))
            continue
        ratios = [w / t for w, t in zip(written, touched)]
        r = statistics.median(ratios)
        rows.append((f"Disk bytes written per minute for \"Kuvelo.bmp\", {label}",
                     f"{_bytes(statistics.median(written))} (runs {_bytes(min(written))}–{_bytes(max(written))}; "
                     f"pages newly dirtied, /proc/PID/io: {_bytes(statistics.median(dirtied))})",
                     f"{_bytes(statistics.median(touched))} (the rows the hands changed; runs "
                     f"{_bytes(min(touched))}–{_bytes(max(touched))})",
                     f"{r:.2f}× ({min(ratios):.2f}–{max(ratios):.2f})", "≤ 2×", "yes" if r <= 2 else "NO"))
    return rows


def _bytes(n):
    for unit, size in (("MB", 1e6), ("kB", 1e3)):
        if n >= size:
            return f"{n / size:.3g} {unit}"
    return f"{n:.0f} B"
