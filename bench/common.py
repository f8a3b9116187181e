"""What every part of the benchmark run shares: the plan's constants, the
way children are started, and how figures are written."""

import ctypes
import signal
import subprocess
import sys
from pathlib import Path

LEAD_SECONDS = 20        # from the start to the first minute mark
MARK_WINDOW = (-3.0, 5.0)  # around a mark: the tick and its follow-up redraw
# A steady minute whole, from half-way after the tick before it to half-way
# before the next: the tick and all it leaves for later.
TICK_TO_TICK = (-30.0, 30.0)
# The idle span: whole minutes, so that it holds as many of Kuvelo's minute
# marks as of the real ones xclock and oclock draw at.
IDLE_HEAD, IDLE_TAIL = 10, 50
# The first minutes that write the clock's bitmap whole: the minutes after
# them are the steady ones.
WARM_MARKS = 2
FAKE_START = (10, 7)     # the programs start at 10:07:(60 - LEAD)
CONVERT = "/usr/bin/convert"  # ImageMagick itself, not a wrapper on the PATH
SIZES = {"1080p": (1920, 1080), "4K": (3840, 2160)}
BIG_SCREEN = (4096, 4096)


def _die_with_parent():
    # PR_SET_PDEATHSIG: a child this script started ends with it, even when
    # the script itself is killed and cannot clean up.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM, 0, 0, 0)


def spawn(argv, **kwargs):
    """Popen for every long-lived child of the run."""
    return subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)


def log(text):
    print(text, file=sys.stderr, flush=True)


def find_faketime():
    for d in ("/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/faketime", "/usr/lib64/faketime"):
        lib = Path(d) / "libfaketime.so.1"
        if lib.exists():
            return str(lib)
    raise RuntimeError("libfaketime not found (Debian package faketime)")



def fmt_ms(seconds):
    ms = seconds * 1000
    return f"{ms:.3g} ms" if ms >= 1 else f"{ms * 1000:.3g} µs"


def verdict(ratio, target):
    return "yes" if ratio <= target else "NO"
