#!/usr/bin/env bash
# The end of a session while the clock is on the desktop: the hang-up that a
# closing terminal or session sends runs the close steps like SIGTERM does
# (signals_test.sh covers SIGTERM and SIGKILL): the user's wallpaper is put
# back, the crash record goes, the settings are written, the exit code is 0.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
pixmap_before=$(root_pixmap)
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"

start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the clock on the desktop" root_shows_clock
[ -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "no crash record while the clock is on the desktop"
signal_kuvelo HUP
wait "$KUVELO_PID" || fail "SIGHUP ended the program with $?"
root_pixmap_is "$pixmap_before" || fail "after SIGHUP the root pixmap is $(root_pixmap), not $pixmap_before"
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed after the session ended"
grep -q "^SectName=Default" "$PROGRAM_DIR/Env.ini" || fail "Env.ini was not written"
echo "session_end_test: 1 passed, 0 failed"
