#!/usr/bin/env bash
# A start with a very long theme list: the window comes up in proportion to
# the list, and a SIGTERM during the start (a logout) closes the program as at
# any other time: the close steps run and it ends with 0, the list kept.
source "$(dirname "$0")/lib.sh"

make_program_dir
themes=200000
python3 - "$PROGRAM_DIR/Env.ini" "$themes" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as out:
    out.write(b"[Default]\r\nSectName=Default\r\nClockMode=0\r\n")
    for i in range(count):
        out.write(f"[テーマ {i * 7919 % count}]\r\nHHSize=100\r\n".encode())
PY
cp "$PROGRAM_DIR/Env.ini" "$WORK/Env.ini.themes"
start_x 640x480x24

# Under libfaketime preloaded, the started process is the program itself.
kuvelo_child() { echo "$KUVELO_PID"; }
# The CPU time the program has used so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$(kuvelo_child)/stat"; }
# SIGTERM is caught once it shows in the process's caught signals.
catches_term() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$(kuvelo_child)/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}

# Left to start: the window comes up with every theme; what the start costs.
start_kuvelo "2026-12-22 10:08:20"
wait_for 120 "the Kuvelo window with $themes themes" kuvelo_window
start_cost=$(cpu_ticks)
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"

# SIGTERM as soon as it is caught, which is early in the start: the window
# still stands up, then closes as at any other time.
cp "$WORK/Env.ini.themes" "$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 60 "SIGTERM to be caught" catches_term
caught_at=$(cpu_ticks)
signal_kuvelo TERM
[ $((caught_at * 2)) -lt "$start_cost" ] ||
    fail "SIGTERM was caught only after $caught_at of the start's $start_cost ticks"
ended_within 120 || fail "SIGTERM during the start did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM during the start ended the program with $?"
[ "$(grep -c $'^\[テーマ ' "$PROGRAM_DIR/Env.ini")" -eq $themes ] || fail "the themes of Env.ini were not all kept"
grep -q '^CheckOn=' "$PROGRAM_DIR/Env.ini" || fail "the close did not write the settings"
echo "SIGTERM caught after $caught_at of the start's $start_cost CPU ticks"
echo "long_start_test: 1 passed, 0 failed"
