#!/usr/bin/env bash
# The schedule on a real desktop: a start in wallpaper mode outside the normal
# period, into the window at the normal start, onto the desktop again at the
# wallpaper start, with the user's own wallpaper shown in between.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
pixmap_before=$(root_pixmap)
# Normal period 10:09 to 10:11.
printf '[Default]\r\nClockMode=2\r\nCheckTime00=609\r\nCheckTime01=611\r\nCheckOn=1\r\n' >"$PROGRAM_DIR/Env.ini"

# Ten fake seconds to the real one, the program's timers included (its
# monotonic clock runs as fast): each minute passes in six real seconds.
# Three minutes before the normal start, so a slow start on a busy machine
# still finds the clock on the desktop first.
(cd "$PROGRAM_DIR" && exec env LD_PRELOAD="$LIBFAKETIME" FAKETIME="@2026-12-22 10:06:00 x10" NO_FAKE_STAT=1 ./kuvelo) \
    >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
started=$SECONDS
wait_for 18 "the clock on the desktop before the normal start" root_shows_clock
(( SECONDS - started < 18 )) || fail "the clock came up only after the normal start"

# 10:09: into the window, the clock alone, and the desktop's own background back.
wait_for 30 "the user's wallpaper at the normal start" root_pixmap_is "$pixmap_before"
wait_for 5 "the window at the normal start" kuvelo_window
geometry=$(xdotool getwindowgeometry "$(kuvelo_window)" | awk '/Geometry/ {print $2}')
[ "${geometry%x*}" = 128 ] || fail "the window is $geometry, not the clock alone"

# 10:11: onto the desktop again.
wait_for 30 "the clock on the desktop at the wallpaper start" root_shows_clock
[ "$(root_pixmap)" != "$pixmap_before" ] || fail "the root pixmap did not change"

signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "the program ended with $?"
root_pixmap_is "$pixmap_before" || fail "the wallpaper was not put back at the end"
grep -q "^ClockMode=2" "$PROGRAM_DIR/Env.ini" || fail "with the schedule on the mode is stored as 2"
echo "schedule_test: 1 passed, 0 failed"
