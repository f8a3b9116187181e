#!/usr/bin/env bash
# Kuvelo on a real sway (headless, with grim for the screen): the clock at its
# own size at the centre while it is up; the configured background back after
# SIGTERM, after the window is closed, and after SIGKILL at the next start,
# with no swaybg left over. sway refuses to run as root, so as root everything
# runs as the user nobody.
source "$(dirname "$0")/lib.sh"

make_program_dir
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP SWAYSOCK
AS=()
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$WORK"
    chown -R 65534:65534 "$PROGRAM_DIR" "$HOME" "$XDG_RUNTIME_DIR"
    AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
cat >"$WORK/sway.conf" <<CONF
xwayland disable
output * bg #336699 solid_color
output HEADLESS-1 resolution 800x600
CONF
chmod 644 "$WORK/sway.conf"
(cd "$HOME" && exec "${AS[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$WORK/sway.conf") >"$WORK/sway.log" 2>&1 &
PIDS+=($!)
socket() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock"; }
wait_for 10 "sway" socket
export SWAYSOCK=$(socket) WAYLAND_DISPLAY=wayland-1

screen() { "${AS[@]}" grim "$XDG_RUNTIME_DIR/shot.png" && cp "$XDG_RUNTIME_DIR/shot.png" "$1"; }
screen_is() { screen "$WORK/now.png" && [ "$(/usr/bin/compare -metric AE "$WORK/now.png" "$1" null: 2>&1)" = 0 ]; }
corner_is() { screen "$WORK/now.png" && [ "$(pixel "$WORK/now.png" 5 5)" = "$1" ]; }
# The window covers the output on sway: it goes to a workspace of its own, as
# a user would move it, and the desktop is looked at on the empty one.
window_away() { "${AS[@]}" swaymsg '[app_id="kuvelo"] move container to workspace 2' >/dev/null 2>&1 || true; }
desktop_is() { window_away; screen_is "$1"; }
clock_at_centre() {
    window_away
    screen "$WORK/up.png" || return 1
    /usr/bin/convert "$WORK/up.png" -crop 128x128+336+236 +repage "$WORK/centre.png"
    [ "$(/usr/bin/compare -metric AE "$WORK/centre.png" "$PROGRAM_DIR/Kuvelo.bmp" null: 2>&1)" = 0 ]
}
# sway's swaybg processes, known by the working directory they get from sway.
swaybgs() {
    local pid count=0
    for pid in $(pgrep -x swaybg); do
        [ "$(readlink "/proc/$pid/cwd")" = "$HOME" ] && count=$((count + 1))
    done
    echo $count
}
# Each start a minute after the one before, so that no file of an earlier
# start (its lock) seems to come from the future.
STARTS=0
start_kuvelo_here() {
    STARTS=$((STARTS + 1))
    printf '[Default]\r\nClockMode=%s\r\n' "$1" >"$PROGRAM_DIR/Env.ini"
    [ ${#AS[@]} -eq 0 ] || chown 65534:65534 "$PROGRAM_DIR/Env.ini"
    (cd "$PROGRAM_DIR" && exec "${AS[@]}" env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime "2026-12-22 10:1$STARTS:20" \
        ./kuvelo) >>"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
}

wait_for 10 "the configured background" corner_is 51,102,153
screen "$WORK/before.png"

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
[ "$(pixel "$WORK/up.png" 5 5)" = 0,0,0 ] || fail "the clock is not on black"
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
wait_for 10 "the background back after SIGTERM" screen_is "$WORK/before.png"
[ "$(swaybgs)" = 1 ] || fail "$(swaybgs) swaybg processes after SIGTERM"

# Closed as a user closes a window on sway.
start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
"${AS[@]}" swaymsg '[app_id="kuvelo"] kill' >/dev/null
ended_within 30 || fail "closing the window did not end the program"
wait "$KUVELO_PID" || fail "the program ended with $?"
wait_for 10 "the background back after the close" screen_is "$WORK/before.png"
[ "$(swaybgs)" = 1 ] || fail "$(swaybgs) swaybg processes after the close"

start_kuvelo_here 2
wait_for 30 "the clock at the centre" clock_at_centre
signal_kuvelo KILL
wait "$KUVELO_PID" 2>/dev/null || true
clock_at_centre || fail "the killed clock is not on the desktop"
start_kuvelo_here 0
wait_for 15 "the background back at the next start" desktop_is "$WORK/before.png"
signal_kuvelo TERM
wait "$KUVELO_PID" || fail "the program ended with $?"
screen_is "$WORK/before.png" || fail "the background is not as it was"
[ "$(swaybgs)" = 1 ] || fail "$(swaybgs) swaybg processes after SIGKILL and the next start"
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed"
echo "sway_test: 1 passed, 0 failed"
