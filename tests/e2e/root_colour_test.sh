#!/usr/bin/env bash
# A colour set on the root while the clock is up, as xsetroot -solid sets it
# (no pixmap, the root's atoms left naming the clock): the next minute puts
# the clock back, and the close gives the user's new colour back, not the
# background from before the start.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
# Enough of the minute left for the colour to come before the next one.
start_kuvelo "2026-12-22 10:08:45"
wait_for 15 "the clock on the desktop" root_shows_clock
# After the first tick's install, as a user's change would come: its write
# is the one that makes the second of the bitmap's two private copies.
first_tick_written() { [ -e "$PROGRAM_DIR/.Kuvelo-0.bmp" ] && [ -e "$PROGRAM_DIR/.Kuvelo-1.bmp" ]; }
wait_for 10 "the first tick" first_tick_written
wait_for 10 "the clock on the desktop" root_shows_clock
cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/before-colour.bmp"
xsetroot -solid '#00ff00'
corner_is() { capture_root "$WORK/corner.png"; [ "$(pixel "$WORK/corner.png" 5 5)" = "$1" ]; }
corner_is 0,255,0 || fail "xsetroot did not colour the root"

wait_for 25 "the next minute" bash -c "! cmp -s '$PROGRAM_DIR/Kuvelo.bmp' '$WORK/before-colour.bmp'"
wait_for 10 "the clock back on the desktop" root_shows_clock
cp "$WORK/root.png" "$WORK/clock-back.png"
corner_is 0,0,0 || fail "the field around the clock is not the clock's"

signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
capture_root "$WORK/after.png"
[ "$(pixel "$WORK/after.png" 5 5)" = 0,255,0 ] || fail "the colour set while the clock was up was lost"
[ "$(pixel "$WORK/after.png" 320 240)" = 0,255,0 ] || fail "the clock stayed at the centre"
root_pixmap_is none || fail "the root still names pixmap $(root_pixmap)"
[ -z "${SCREENSHOTS:-}" ] || cp -f "$WORK"/clock-back.png "$WORK"/after.png "$SCREENSHOTS"/ 2>/dev/null || true
echo "root_colour_test: 1 passed, 0 failed"
