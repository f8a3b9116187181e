#!/usr/bin/env bash
# Kuvelo's own swaybg on a real Wayland compositor that offers no wallpaper
# IPC (sway, with $SWAYSOCK hidden from Kuvelo): the clock at its own size at
# the centre while it is up; the desktop back after SIGTERM, after the window
# is closed, and after SIGKILL at the next start, which ends the swaybg the
# killed one left and never another program's. sway refuses to run as root,
# so as root everything runs as the user nobody.
source "$(dirname "$0")/lib.sh"

make_program_dir
source "$(dirname "$0")/sway.sh"
# No background line: sway starts no swaybg of its own.
start_sway ''

# Every swaybg on the machine that runs in this test's runtime folder.
swaybgs() {
    local pid
    for pid in $(pgrep -x swaybg); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$pid"
    done
    return 0
}

# Another program's swaybg on the same sway. sway stacks an older
# background above a newer one, so it keeps to an output that is not there.
(cd "$HOME" && exec "${AS[@]}" swaybg -o ELSEWHERE-1 -c '#336699') >"$WORK/other-swaybg.log" 2>&1 &
OTHER_SWAYBG=$!
PIDS+=($OTHER_SWAYBG)
wait_for 10 "the other swaybg" bash -c "[ \"\$(pgrep -x swaybg | grep -x $OTHER_SWAYBG)\" ]"
wait_for 10 "sway's first frame" corner_is 63,63,63
screen "$WORK/before.png"

only_the_other_swaybg() { [ "$(swaybgs)" = "$OTHER_SWAYBG" ]; }

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
cp "$WORK/up.png" "$WORK/clock-up.png"
[ "$(pixel "$WORK/up.png" 5 5)" = 0,0,0 ] || fail "the clock is not on black"
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
wait_for 10 "the desktop back after SIGTERM" screen_is "$WORK/before.png"
only_the_other_swaybg || fail "swaybg processes after SIGTERM: $(swaybgs)"

# Closed as a user closes a window on sway.
start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
close_kuvelo_window
ended_within 30 || fail "closing the window did not end the program"
wait "$KUVELO_PID" || fail "the program ended with $?"
wait_for 10 "the desktop back after the close" screen_is "$WORK/before.png"
only_the_other_swaybg || fail "swaybg processes after the close: $(swaybgs)"

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
signal_kuvelo KILL
wait "$KUVELO_PID" 2>/dev/null || true
# A kill in the middle of a minute's install leaves sway (or swaybg) loading
# the new picture: the clock stays, once it has loaded.
wait_for 10 "the killed clock on the desktop" clock_at_centre
[ "$(swaybgs | wc -l)" = 2 ] || fail "the killed Kuvelo's swaybg is not left: $(swaybgs)"
start_kuvelo_here 0
wait_for 15 "the desktop back at the next start" desktop_is "$WORK/before.png"
wait_for 10 "the orphan ended" only_the_other_swaybg
signal_kuvelo TERM
wait "$KUVELO_PID" || fail "the program ended with $?"
screen_is "$WORK/before.png" || fail "the desktop is not as it was"
only_the_other_swaybg || fail "swaybg processes after SIGKILL and the next start: $(swaybgs)"
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed"
echo "swaybg_test: 1 passed, 0 failed"
