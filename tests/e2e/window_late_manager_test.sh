#!/usr/bin/env bash
# Started in the wallpaper mode before the window manager (a login's
# autostart often is): once Openbox comes and adopts the window, the setup
# window does not stay framed and normal over the clock, but goes to the
# taskbar as it would have; kuvelo --show then brings it back.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 1280x1024x24 no-wm
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:10:10"
wait_for 15 "the first tick's clock bitmap" test -s "$PROGRAM_DIR/Kuvelo.bmp"

openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM_PID=$!
PIDS+=($WM_PID)
wait_for 10 "openbox to answer" openbox_has_desktops 5
wait_for 10 "openbox to answer" openbox_has_desktops 4

state_of() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
adopted() {
    local w
    for w in $(xdotool search --name '^Kuvelo$' 2>/dev/null); do
        [ -n "$(state_of "$w")" ] && echo "$w"
    done
    return 0
}
iconic() { local w; for w in $(adopted); do [ "$(state_of "$w")" = Iconic ] && return 0; done; return 1; }
wait_for 10 "the adopted window minimised (now $(for w in $(adopted); do state_of "$w"; done))" iconic
# And it stays so: nothing shows it again by itself.
shown() { xdotool search --onlyvisible --name '^Kuvelo$' 2>/dev/null || true; }
wait_for 10 "the windows shown to stand still" stands_still shown
[ -z "$(xdotool search --onlyvisible --name '^Kuvelo$' 2>/dev/null)" ] || fail "the window showed again"

(cd "$PROGRAM_DIR" && timeout "$(machine_deadline 15)" ./kuvelo --show) || fail "kuvelo --show failed"
wait_for 10 "the setup window shown" setup_layout_shown
close_with_alt_f4
echo "window_late_manager_test: 1 passed, 0 failed"
