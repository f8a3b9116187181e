#!/usr/bin/env bash
# The window under a window manager that offers maximise and minimise on
# every window (Openbox): its frame centred at the first show, a maximised
# window given the designed sizes again, the setup window kept on screen when
# it grows, and the About box typed as a dialog that comes back with the window.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 1280x1024x24
start_kuvelo "2026-12-22 10:10:10"

wait_for 15 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)

# The client's place and size as "x y w h", and the frame around it from the
# window manager's own extents.
client() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}'; }
frame() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    set -- $(client "$1") $extents
    echo $(($1 - $5)) $(($2 - $7)) $(($3 + $5 + $6)) $(($4 + $7 + $8))
}
client_width_is() { [ "$(client "$1" | cut -d' ' -f3)" = "$2" ]; }
framed() { xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '= '; }
state_has() { xprop -id "$1" _NET_WM_STATE | grep -q "$2"; }

# The first tick gives the setup arrangement, 497 wide.
wait_for 10 "the setup arrangement" client_width_is "$window" 497
wait_for 10 "the window's frame" framed "$window"
set -- $(client "$window")
setup_height=$4
set -- $(frame "$window")
# The designed window is 4 pixels wider and shorter than the setup arrangement,
# and the frame was centred with the designed one.
centre_x=$(($1 + $3 / 2)) centre_y=$(($2 + $4 / 2))
[ $((centre_x - 640)) -ge -4 ] && [ $((centre_x - 640)) -le 2 ] || fail "frame centred at x $centre_x, not 640"
[ $((centre_y - 512)) -ge -2 ] && [ $((centre_y - 512)) -le 4 ] || fail "frame centred at y $centre_y, not 512"

# Maximised by a double click on its title, then the clock alone, then a
# double click on the clock: the setup size again, not the maximised one.
xdotool mousemove $(($1 + $3 / 2)) $(($2 + 8)) click --repeat 2 --delay 80 1
wait_for 10 "the window to be maximised" state_has "$window" MAXIMIZED_VERT
choose_menu_item "$window" 1  # 設定 → 通常時計
alone() { w=$(kuvelo_window) && client_width_is "$w" 128; }
wait_for 10 "the clock alone" alone
window=$(kuvelo_window)
! state_has "$window" MAXIMIZED || fail "the clock alone is maximised"

# The clock alone near the right edge: the setup window that grows from it
# stays on the screen, its close button in view.
xdotool windowmove "$window" 800 120
moved() { [ "$(client "$window" | cut -d' ' -f1)" -ge 790 ]; }
wait_for 10 "the clock to move" moved
xdotool mousemove --window "$window" 60 60 click --repeat 2 --delay 80 1
setup() { w=$(kuvelo_window) && client_width_is "$w" 497; }
wait_for 10 "the setup arrangement again" setup
window=$(kuvelo_window)
on_screen() {
    set -- $(frame "$window")
    [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le 1280 ] && [ $(($2 + $4)) -le 1024 ]
}
wait_for 10 "the setup window inside the screen (now $(frame "$window"))" on_screen
set -- $(client "$window")
[ "$4" = "$setup_height" ] || fail "the setup window is $3 x $4, not 497 x $setup_height"
! state_has "$window" MAXIMIZED || fail "the setup window came back maximised"

# The clock alone at the bottom edge: the setup window that grows from it
# keeps its own frame (a 5 px bottom border, not the clock alone's 1 px) on
# the screen.
choose_menu_item "$window" 1  # 設定 → 通常時計
wait_for 10 "the clock alone" alone
window=$(kuvelo_window)
set -- $(frame "$window") $(client "$window")
# Moved by its client's place: the frame's bottom on the screen's.
xdotool windowmove "$window" 300 $((1024 - $4 + $6 - $2))
at_bottom() { set -- $(frame "$window"); [ $(($2 + $4)) = 1024 ]; }
wait_for 10 "the clock at the bottom edge (now $(frame "$window"))" at_bottom
xdotool mousemove --window "$window" 60 60 click --repeat 2 --delay 80 1
wait_for 10 "the setup arrangement again" setup
window=$(kuvelo_window)
wait_for 10 "the setup window inside the screen at the bottom (now $(frame "$window"))" on_screen

# Help from the clock alone: owned by the window and stacked above it, so
# the clock kept on top does not hide it.
choose_menu_item "$window" 1  # 設定 → 通常時計
wait_for 10 "the clock alone" alone
window=$(kuvelo_window)
before=$(kuvelo_windows)
xdotool mousemove --window "$window" 80 10 click 1  # ヘルプ
wait_for 5 "the help menu to open" more_windows_than "$before"
xdotool key Down Return  # 目次
help_shown() { xdotool search --onlyvisible --name 'ヘルプ' | grep -q .; }
wait_for 5 "the help window" help_shown
help=$(xdotool search --onlyvisible --name 'ヘルプ' | head -n 1)
transient=$(xprop -id "$help" WM_TRANSIENT_FOR | awk '{print $NF}')
[ $((transient)) = "$window" ] || fail "the help window is transient for $transient, not the window $window"
above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    local i=0 at_window=-1 at_help=-1 w
    for w in $order; do
        [ $((w)) = "$window" ] && at_window=$i
        [ $((w)) = "$help" ] && at_help=$i
        i=$((i + 1))
    done
    [ "$at_help" -gt "$at_window" ] && [ "$at_window" -ge 0 ]
}
wait_for 5 "the help window above the clock alone" above
# Still so when the clock alone is a new window after a round trip through
# the setup window, the help open all along (moved off the clock).
xdotool windowmove "$help" 600 0
help_off() { [ "$(xwininfo -id "$help" | awk '/Absolute upper-left X/ {print $NF}')" -ge 590 ]; }
wait_for 5 "the help window moved aside" help_off
xdotool mousemove --window "$window" 60 60 click --repeat 2 --delay 80 1
wait_for 10 "the setup arrangement again" setup
window=$(kuvelo_window)
choose_menu_item "$window" 1  # 設定 → 通常時計
wait_for 10 "the clock alone" alone
window=$(kuvelo_window)
owned_by_window() { [ $(($(xprop -id "$help" WM_TRANSIENT_FOR | awk '{print $NF}'))) = "$window" ]; }
wait_for 5 "the help window owned by the new clock alone" owned_by_window
wait_for 5 "the help window above the new clock alone" above
xdotool windowclose "$help" 2>/dev/null || xdotool key --window "$help" alt+F4

# The About box: a fixed-size dialog, transient for the window, offering
# neither maximise nor minimise to a window manager that honours the hints.
before=$(kuvelo_windows)
xdotool mousemove --window "$window" 80 10 click 1  # ヘルプ
wait_for 5 "the help menu to open" more_windows_than "$before"
xdotool key Down Down Return  # バージョン情報
about_shown() { xdotool search --onlyvisible --name 'バージョン情報' | grep -q .; }
wait_for 5 "the About box" about_shown
about=$(xdotool search --onlyvisible --name 'バージョン情報' | head -n 1)
xprop -id "$about" _NET_WM_WINDOW_TYPE | grep -q '= _NET_WM_WINDOW_TYPE_DIALOG' ||
    fail "the About box is typed $(xprop -id "$about" _NET_WM_WINDOW_TYPE)"
transient=$(xprop -id "$about" WM_TRANSIENT_FOR | awk '{print $NF}')
[ $((transient)) = "$window" ] || fail "the About box is transient for $transient, not the window $window"
actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
! grep -qE 'MAXIMIZE|RESIZE' <<<"$actions" || fail "the About box can be resized: $actions"
functions=$(xprop -id "$about" _MOTIF_WM_HINTS | awk -F', ' '{print $2}')
[ $((functions & 0x18)) = 0 ] || fail "the About box asks for minimise or maximise ($functions)"

# Minimised anyway, it comes back when the window is restored.
xdotool windowminimize "$about"
unmapped() { xwininfo -id "$1" | grep -q IsUnMapped; }
wait_for 10 "the About box to be minimised" unmapped "$about"
xdotool windowmap "$window"
viewable() { xwininfo -id "$1" | grep -q IsViewable; }
wait_for 10 "the About box to come back" viewable "$about"
activate "$about"
xdotool key Return
wait_for 5 "the About box to close" bash -c "! xdotool search --onlyvisible --name 'バージョン情報' | grep -q ."

close_with_alt_f4

# A window manager too busy to frame the window before the first tick has
# arranged it (held here until the program has asked for the setup size):
# once it frames the window, the frame is centred all the same.
rm -f "$PROGRAM_DIR/Env.ini"
kill -STOP "$WM_PID"
start_kuvelo "2026-12-22 10:10:10"
arranged_unframed() {
    local w
    for w in $(xdotool search --name '^Kuvelo$'); do
        xprop -id "$w" WM_NORMAL_HINTS | grep -q 'specified size: 497 by' && return 0
    done
    return 1
}
wait_for 15 "the setup size asked of the held window manager" arranged_unframed
kill -CONT "$WM_PID"
wait_for 15 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)
wait_for 10 "the window's frame" framed "$window"
wait_for 10 "the setup arrangement" client_width_is "$window" 497
centred() {
    set -- $(frame "$window")
    local x=$(($1 + $3 / 2)) y=$(($2 + $4 / 2))
    [ $((x - 640)) -ge -4 ] && [ $((x - 640)) -le 2 ] && [ $((y - 512)) -ge -2 ] && [ $((y - 512)) -le 4 ]
}
wait_for 10 "the frame centred once framed late (now $(frame "$window"))" centred
close_with_alt_f4
echo "window_manager_test: 4 passed, 0 failed"
