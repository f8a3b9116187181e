#!/usr/bin/env bash
# The wall clock is set while Kuvelo waits for its next minute: the window
# shows the new time within a second, not up to a minute later. The time
# Kuvelo reads comes from libfaketime's timestamp file; the kernel's notice
# that the clock was set comes from a real step of the system clock, by a
# microsecond forward and back again (a real NTP step sends the same).
source "$(dirname "$0")/lib.sh"

[ -n "$LIBFAKETIME" ] || fail "libfaketime is not installed"
# Steps the system clock by the nanoseconds given (CAP_SYS_TIME).
step_system_clock() {
    python3 - "$1" <<'PY'
import ctypes, struct, sys
ADJ_SETOFFSET, ADJ_NANO = 0x0100, 0x2000
libc = ctypes.CDLL(None, use_errno=True)
timex = ctypes.create_string_buffer(512)  # struct timex; "time" lies at byte 72
struct.pack_into("I", timex, 0, ADJ_SETOFFSET | ADJ_NANO)
struct.pack_into("qq", timex, 72, *divmod(int(sys.argv[1]), 1_000_000_000))
sys.exit(0 if libc.clock_adjtime(0, timex) >= 0 else ctypes.get_errno())
PY
}
if ! step_system_clock 0; then
    echo "clock_step_test: skipped: the system clock cannot be set here"
    exit 77
fi

# The system clock is the machine's: a step by another run of this test
# (side by side on other cores) would redraw this one's clock before its
# own step. Each run takes the machine's turn for its steps and the quiet
# before them.
exec {turn}>/tmp/kuvelo-e2e-clock-step.lock
flock -w "$(machine_deadline 120)" "$turn" || fail "another run held the system clock's turn"

make_program_dir
start_x 640x480x24
stamp="$WORK/faketime"
echo "2026-12-22 03:00:10" >"$stamp"
(cd "$PROGRAM_DIR" && exec env LD_PRELOAD="$LIBFAKETIME" FAKETIME_TIMESTAMP_FILE="$stamp" FAKETIME_NO_CACHE=1 \
    "${FAKETIME_REAL[@]}" ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
wait_for 15 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)

wait_for 5 "the clock at 3:00" hour_hand_at "$window" 94

# A time that changes unnoticed shows nothing new: the next tick is most of
# a minute away.
echo "2026-12-22 09:00:10" >"$stamp"
sleep 1.5
hour_hand_at "$window" 94 || fail "the clock moved before the clock was set"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
step_system_clock 1000
step_system_clock -1000
stepped=$(now_ms)
# Within a second of the step (on an idle machine), counted to the start of
# the capture that shows it; the next minute's tick is fifty seconds away.
limit=$(machine_deadline 1000)
while :; do
    looked=$(now_ms)
    (( looked - stepped <= limit )) || fail "no redraw within ${limit} ms of the step"
    hour_hand_at "$window" 34 && break
    sleep 0.05
done
hour_hand_at "$window" 94 && fail "the hour hand is still at 3:00 as well"
echo "clock_step_test: 1 passed, 0 failed"
