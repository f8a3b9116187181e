#!/usr/bin/env bash
# Kuvelo's own swaybg on a real Wayland compositor that offers no wallpaper
# IPC (sway, with $SWAYSOCK hidden from Kuvelo): the clock at its own size at
# the centre while it is up; the desktop back after SIGTERM, after the window
# is closed, and after SIGKILL at the next start, which ends the swaybg the
# killed one left, and both of them where it was killed while a minute's
# swaybg took over from the one before; never another program's, sway's own
# included. sway refuses to run as root, so as root everything runs as the
# user nobody.
source "$(dirname "$0")/lib.sh"

make_program_dir
source "$(dirname "$0")/sway.sh"
# No background line: sway shows its bare output, grey before 1.10 and black
# from 1.10 on, which runs a swaybg of its own all the same.
start_sway ''
if sway_1_10; then BARE=0,0,0 SWAYS_OWN=1; else BARE=63,63,63 SWAYS_OWN=0; fi

# Every swaybg on the machine that runs in this test's runtime folder, in order.
swaybgs() {
    local pid
    for pid in $(pgrep -x swaybg); do
        { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && echo "$pid"
    done | sort
    return 0
}

# Another program's swaybg on the same sway. sway stacks an older background
# above a newer one, so it keeps to an output that is not there.
(cd "$HOME" && exec "${AS[@]}" swaybg -o ELSEWHERE-1 -c '#336699') >"$WORK/other-swaybg.log" 2>&1 &
OTHER_SWAYBG=$!
PIDS+=($OTHER_SWAYBG)
wait_for 10 "the other swaybg" bash -c "[ \"\$(pgrep -x swaybg | grep -x $OTHER_SWAYBG)\" ]"
wait_for 10 "sway's own swaybgs and the other" eval '[ "$(swaybgs | wc -l)" = $((SWAYS_OWN + 1)) ]'
wait_for 10 "sway's first frame" corner_is "$BARE"
screen "$WORK/before.png"
OTHERS=$(swaybgs)

only_the_others() { [ "$(swaybgs)" = "$OTHERS" ]; }
# Those Kuvelo started, the others aside.
kuvelos_swaybgs() { comm -23 <(swaybgs) <(echo "$OTHERS"); }

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
cp "$WORK/up.png" "$WORK/clock-up.png"
[ "$(pixel "$WORK/up.png" 5 5)" = 0,0,0 ] || fail "the clock is not on black"
second_start_changes_nothing kuvelos_swaybgs
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
wait_for 10 "the desktop back after SIGTERM" screen_is "$WORK/before.png"
only_the_others || fail "swaybg processes after SIGTERM: $(swaybgs)"

# Closed as a user closes a window on sway.
start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
close_kuvelo_window
ended_within 30 || fail "closing the window did not end the program"
wait "$KUVELO_PID" || fail "the program ended with $?"
wait_for 10 "the desktop back after the close" screen_is "$WORK/before.png"
only_the_others || fail "swaybg processes after the close: $(swaybgs)"

# Killed, and then started again.
killed_then_started() {
    start_kuvelo_here 0
    wait_for 15 "the desktop back at the next start" desktop_is "$WORK/before.png"
    wait_for 10 "the killed one's swaybgs ended" only_the_others
    signal_kuvelo TERM
    wait "$KUVELO_PID" || fail "the program ended with $?"
    screen_is "$WORK/before.png" || fail "the desktop is not as it was"
    only_the_others || fail "swaybg processes after SIGKILL and the next start: $(swaybgs)"
    [ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed"
}

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
signal_kuvelo KILL
# A kill in the middle of a minute's install leaves swaybg loading the new
# picture: the clock stays, once it has loaded.
wait_for 10 "the killed clock on the desktop" clock_at_centre
# One, or two where the kill came while a minute's swaybg took over.
[ "$(kuvelos_swaybgs | wc -l)" -ge 1 ] || fail "the killed Kuvelo's swaybg is not left: $(swaybgs)"
killed_then_started

# Killed while the next minute's swaybg runs and the one before is not ended
# yet: strace turns Kuvelo's call that would end the old one into SIGKILL.
if strace -o /dev/null true 2>/dev/null; then
    start_kuvelo_here 2 '' 50
    wait_for 30 "the clock at the centre" clock_at_centre
    strace -qq -f -o "$WORK/strace.log" -p "$KUVELO_PID" -e trace=kill -e inject=kill:error=EPERM:signal=SIGKILL:when=1 &
    PIDS+=($!)
    wait_for 10 "strace on Kuvelo" grep -q '^TracerPid:[[:space:]]*[1-9]' "/proc/$KUVELO_PID/status"
    ended_within 90 2>/dev/null || fail "Kuvelo was not killed in the next minute's change"
    wait "$KUVELO_PID" 2>/dev/null || true
    forget_fake_clock "$KUVELO_PID"
    [ "$(kuvelos_swaybgs | wc -l)" = 2 ] || fail "not both swaybgs of the change left: $(swaybgs)"
    screen "$WORK/killed-in-change.png"
    killed_then_started
else
    echo "strace cannot trace here: the kill during a minute's change is not tried"
fi
echo "swaybg_test: 1 passed, 0 failed"
