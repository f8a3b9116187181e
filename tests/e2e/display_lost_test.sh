#!/usr/bin/env bash
# The X server dies while Kuvelo runs: the session's settings are still
# written to "Env.ini" (they need no display), the place the window was moved
# to among them, and the program ends with status 1 and one line on stderr
# that says what happened.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
xvfb_pid=${PIDS[0]}
printf '[Default]\r\nClockMode=1\r\nHHSize=120\r\n; the user'"'"'s own line\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 03:00:10"
wait_for 15 "the Kuvelo window" kuvelo_window
# The clock alone (the built-in picture is 128 wide), moved by the user.
clock_alone() { timeout 5 xwininfo -id "$(kuvelo_window)" | grep -q 'Width: 128$'; }
wait_for 15 "the clock alone" clock_alone
move_kuvelo_window 300 200
grep -q "CheckOn=" "$PROGRAM_DIR/Env.ini" && fail "the settings were written before the close"

kill "$xvfb_pid"
ended_within 15 || fail "the program did not end when the X server went"
status=0
wait "$KUVELO_PID" || status=$?
[ "$status" = 1 ] || fail "the program ended with $status, not 1"

grep -q "CheckOn=0" "$PROGRAM_DIR/Env.ini" || fail "the settings were not written: $(cat "$PROGRAM_DIR/Env.ini")"
grep -q "HHSize=120" "$PROGRAM_DIR/Env.ini" || fail "the hour hand's size was lost"
grep -q "; the user's own line" "$PROGRAM_DIR/Env.ini" || fail "a line of the user's was lost"
grep -q "^WindowLeft=" "$PROGRAM_DIR/Env.ini" || fail "the window's place was lost: $(cat "$PROGRAM_DIR/Env.ini")"
lines=$(grep -c . "$WORK/kuvelo.log" || true)
[ "$lines" = 1 ] || fail "stderr has $lines lines, not one: $(cat "$WORK/kuvelo.log")"
grep -q "^Kuvelo: the connection to the X server was lost; the settings were saved in $PROGRAM_DIR/Env.ini$" \
    "$WORK/kuvelo.log" || fail "unexpected message: $(cat "$WORK/kuvelo.log")"
echo "display_lost_test: 1 passed, 0 failed"
