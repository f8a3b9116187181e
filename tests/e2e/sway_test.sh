#!/usr/bin/env bash
# Kuvelo on a real sway (headless, with grim for the screen): the clock at its
# own size at the centre while it is up; the configured background back after
# SIGTERM, after the window is closed, and after SIGKILL at the next start,
# with no swaybg left over. sway refuses to run as root, so as root everything
# runs as the user nobody.
source "$(dirname "$0")/lib.sh"

make_program_dir
source "$(dirname "$0")/sway.sh"
start_sway 'output * bg #336699 solid_color'
export SWAYSOCK=$SWAY_SOCKET

# sway's swaybg processes, known by the working directory they get from sway.
swaybgs() {
    local pid count=0
    for pid in $(pgrep -x swaybg); do
        [ "$(readlink "/proc/$pid/cwd")" = "$HOME" ] && count=$((count + 1))
    done
    echo $count
}

wait_for 10 "the configured background" corner_is 51,102,153
screen "$WORK/before.png"

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
[ "$(pixel "$WORK/up.png" 5 5)" = 0,0,0 ] || fail "the clock is not on black"
second_start_changes_nothing swaybgs
# A clock that does not answer: `kuvelo --show` fails with 1, on Wayland as on X11.
kill -STOP "$KUVELO_PID"
status=0
(cd "$PROGRAM_DIR" && exec "${AS[@]}" ./kuvelo --show) >"$WORK/show.log" 2>&1 || status=$?
kill -CONT "$KUVELO_PID"
[ "$status" = 1 ] || fail "--show against a clock that does not answer ended with $status"
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
wait_for 10 "the background back after SIGTERM" screen_is "$WORK/before.png"
[ "$(swaybgs)" = 1 ] || fail "$(swaybgs) swaybg processes after SIGTERM"

# Closed as a user closes a window on sway.
start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
close_kuvelo_window
ended_within 30 || fail "closing the window did not end the program"
wait "$KUVELO_PID" || fail "the program ended with $?"
wait_for 10 "the background back after the close" screen_is "$WORK/before.png"
[ "$(swaybgs)" = 1 ] || fail "$(swaybgs) swaybg processes after the close"

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
signal_kuvelo KILL
wait "$KUVELO_PID" 2>/dev/null || true
# A kill in the middle of a minute's install leaves sway (or swaybg) loading
# the new picture: the clock stays, once it has loaded.
wait_for 10 "the killed clock on the desktop" clock_at_centre
start_kuvelo_here 0
wait_for 15 "the background back at the next start" desktop_is "$WORK/before.png"
signal_kuvelo TERM
wait "$KUVELO_PID" || fail "the program ended with $?"
screen_is "$WORK/before.png" || fail "the background is not as it was"
[ "$(swaybgs)" = 1 ] || fail "$(swaybgs) swaybg processes after SIGKILL and the next start"
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed"
# sway stopped across a minute: the window answers throughout and the close
# ends in time; the next start, once sway goes on, gives the background back
# from the crash record the close kept.
start_kuvelo_here 2 '' 45
wait_for 30 "the clock at the centre" clock_at_centre
answers_with_service_stopped "$SWAY_PID" sway
[ -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record went with a sway that did not answer"
start_kuvelo_here 0
wait_for 15 "the background back at the next start" desktop_is "$WORK/before.png"
signal_kuvelo TERM
wait "$KUVELO_PID" || fail "the program ended with $?"
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed once sway answered"
echo "sway_test: 1 passed, 0 failed"
