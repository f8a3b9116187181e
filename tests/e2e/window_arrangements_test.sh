#!/usr/bin/env bash
# Every way into and out of each arrangement, walked as a table under a
# window manager (Openbox, or the one KUVELO_WM names: xfwm4, metacity,
# marco, kwin, icewm, fluxbox, i3): from the setup window, the clock alone
# and the wallpaper, each also after a restart, through each menu item and
# each way back (kuvelo --show, a taskbar's activation, a double click), with
# a theme's picture taller than the designed one. At each step: the window's
# size for its arrangement, its frame on the screen, every control inside the
# window with a name (through AT-SPI), a control with the focus, and the mode
# items of the menu enabled as the arrangement has them.
source "$(dirname "$0")/lib.sh"

WM=${KUVELO_WM:-openbox}
needs_accessibility
case $WM in
    openbox) wm_command=(openbox --sm-disable) ;;
    xfwm4) wm_command=(xfwm4 --compositor=off --sm-client-disable) ;;
    metacity) wm_command=(metacity --sm-disable) ;;
    marco) wm_command=(marco --sm-disable --no-composite) ;;
    kwin) wm_command=(kwin_x11) ;;
    icewm) wm_command=(icewm) ;;
    fluxbox) wm_command=(fluxbox) ;;
    i3) wm_command=(i3 -c "$WORK/i3.conf") ;;
    *) echo "unknown window manager $WM" >&2; exit 2 ;;
esac
command -v "${wm_command[0]}" >/dev/null || { echo "SKIP: ${wm_command[0]} is not installed"; exit 77; }

make_program_dir
if [ "$WM" = openbox ]; then
    start_x 1280x1024x24
else
    start_x 1280x1024x24 no-wm
    printf 'font pango:monospace 8\nfocus_follows_mouse no\n' >"$WORK/i3.conf"
    # Settings in memory: no dconf service on the private bus.
    GSETTINGS_BACKEND=memory "${wm_command[@]}" >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    PIDS+=($WM_PID)
    wm_named() {
        local check
        check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
        [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME >/dev/null 2>&1
    }
    wait_for 20 "$WM to name itself" wm_named
fi

start_accessibility_bus

# A theme whose picture is taller than the designed 128 x 128 clock.
/usr/bin/convert -size 160x192 xc:'#40a040' "BMP3:$PROGRAM_DIR/tall.bmp"
printf '[Default]\r\nPicPath=%s/\r\nPaName=tall.bmp\r\nHX=80\r\nHY=96\r\nMX=80\r\nMY=96\r\n' \
    "$PROGRAM_DIR" >"$PROGRAM_DIR/Env.ini"
SETUP_CLIENT="497 $((192 + 267))"  # the groups and gaps above and below the picture
ALONE_CLIENT="160 192"

# The program's window with the menu bar: the client less the bar is what
# the arrangement gives. Every Kuvelo window shown, not only the first.
client_of() { xwininfo -id "$1" | awk '/^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w, h}'; }
menu_height=""
window=""
shown_windows() { xdotool search --onlyvisible --name '^Kuvelo$' 2>/dev/null || true; }
shown_sizes() { local w; for w in $(shown_windows); do client_of "$w"; done; }
# Whether the one window shown has the client size given, under the menu.
sized() {
    local want_w=$1 want_h=$2 found w h
    found=$(shown_windows)
    [ "$(wc -w <<<"$found")" = 1 ] || return 1
    read -r w h < <(client_of "$found")
    # i3 tiles the sizeable setup window over its whole area (and floats the
    # clock alone's fixed size): at least the arrangement's size there.
    if [ "$WM" = i3 ] && [ "$want_w" = 497 ]; then
        [ "$w" -ge "$want_w" ] && [ "$h" -ge $((want_h + ${menu_height:-0})) ] || return 1
        window=$found
        return 0
    fi
    [ "$w" = "$want_w" ] || return 1
    if [ -z "$menu_height" ]; then
        menu_height=$((h - want_h))
        [ "$menu_height" -gt 10 ] && [ "$menu_height" -lt 40 ] || { menu_height=""; return 1; }
    fi
    [ "$h" = $((want_h + menu_height)) ] || return 1
    window=$found
}
iconic() {
    local w
    # i3 has no minimised state: the window stays where it is.
    [ "$WM" = i3 ] && return 0
    [ -z "$(shown_windows)" ] || return 1
    for w in $(xdotool search --name '^Kuvelo$' 2>/dev/null); do
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state: Iconic' && return 0
    done
    return 1
}
# The frame as the window manager drew it lies on the screen.
on_screen() {
    local geometry X Y WIDTH HEIGHT
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print "X=" x, "Y=" y, "WIDTH=" w, "HEIGHT=" h}') || return 1
    eval "$geometry"
    local extents left=0 right=0 top=0 bottom=0
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
    [ -n "$extents" ] && read -r left right top bottom <<<"$extents"
    [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] && [ $((X + WIDTH + right)) -le 1280 ] &&
        [ $((Y + HEIGHT + bottom)) -le 1024 ]
}
client_place() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}
# The centre of the window's frame, and whether it is the work area's.
frame_centre() {
    local geometry extents left=0 right=0 top=0 bottom=0 X Y WIDTH HEIGHT
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print "X=" x, "Y=" y, "WIDTH=" w, "HEIGHT=" h}') || return 1
    eval "$geometry"
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
    [ -n "$extents" ] && read -r left right top bottom <<<"$extents"
    echo $(((2 * (X - left) + WIDTH + left + right) / 2)) $(((2 * (Y - top) + HEIGHT + top + bottom) / 2))
}
centred() {
    local area cx cy ax=0 ay=0 aw=1280 ah=1024
    area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | tr -d , | cut -d' ' -f1-4)
    [ -n "$area" ] && read -r ax ay aw ah <<<"$area"
    read -r cx cy < <(frame_centre)
    local dx=$((cx - (ax + aw / 2))) dy=$((cy - (ay + ah / 2)))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
tree_sound() { tree check Kuvelo >/dev/null 2>&1; }
focused() { tree focused Kuvelo >/dev/null 2>&1; }
menu_is() { [ "$(tree menu Kuvelo 設定 2>/dev/null | head -n 3 | tr '\n' ' ')" = "$1" ]; }
ALL_ON="通常時計 on Kuvelo on スペシャル on "
MODES_OFF="通常時計 off Kuvelo off スペシャル off "

# expect ARRANGEMENT STEP: the window as the arrangement has it.
expect() {
    local what=$1 step=$2
    case $what in
        wallpaper)
            wait_for 10 "$step: the window minimised" iconic
            return 0 ;;
        setup|page) wait_for 10 "$step: the setup window at $SETUP_CLIENT (now $(shown_sizes))" sized $SETUP_CLIENT ;;
        alone) wait_for 10 "$step: the clock alone at $ALONE_CLIENT (now $(shown_sizes))" sized $ALONE_CLIENT ;;
    esac
    wait_for 10 "$step: the frame on the screen" on_screen
    wait_for 10 "$step: the window in the accessible tree" tree image Kuvelo
    if ! succeeds_within 5 tree_sound; then
        fail "$step: $(tree check Kuvelo 2>&1)"
    fi
    wait_for 5 "$step: a control with the focus" focused
    # A tiled window is painted over all of the area it was given.
    if [ "$WM" = i3 ] && [ "$what" != alone ]; then
        painted() {
            capture_window "$window" "$WORK/tiled.png"
            local w h
            read -r w h < <(/usr/bin/convert "$WORK/tiled.png" -format '%w %h' info:)
            [ "$(pixel "$WORK/tiled.png" $((w - 4)) $((h - 4)))" != "0,0,0" ]
        }
        wait_for 5 "$step: the whole tiled area painted" painted
    fi
    # After a change the user made in the window, the keyboard stays on it
    # (the window is new to the window manager at each change of frame).
    case $step in
        *"(normal "*|*"(special "*|*"(cancel "*|*"(dblclick "*)
            keyboard_here() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
            wait_for 5 "$step: the keyboard on the window (now on $(xdotool getwindowfocus 2>/dev/null))" keyboard_here ;;
    esac
    if [ "$what" = page ]; then
        wait_for 5 "$step: the schedule page" tree describe Kuvelo push-button 'スペシャル設定を適用'
        wait_for 5 "$step: the mode items off while the page is open ($(tree menu Kuvelo 設定 | tr '\n' ' '))" menu_is "$MODES_OFF"
    else
        wait_for 5 "$step: the mode items on ($(tree menu Kuvelo 設定 | tr '\n' ' '))" menu_is "$ALL_ON"
    fi
}

restart() {
    signal_kuvelo TERM
    ended_within 10 || fail "the program did not end at SIGTERM"
    start_kuvelo "2026-12-22 10:10:10"
}

# act ACTION: what the user does.
act() {
    case $1 in
        normal) choose_menu_item "$window" 1 ;;
        kuvelo) choose_menu_item "$window" 2 ;;
        special) choose_menu_item "$window" 3 ;;
        cancel)  # 取り消し on the page, below the menu bar
            xdotool mousemove --window "$window" 424 $((8 + 56 + 12 + menu_height)) click 1 ;;
        dblclick)  # on the picture, wherever the arrangement has it
            local y=$((menu_height + 20))
            [ "$(client_of "$window" | cut -d' ' -f1)" != "${ALONE_CLIENT% *}" ] && y=$((menu_height + 270))
            xdotool mousemove --window "$window" 30 "$y" click --repeat 2 --delay 80 1 ;;
        show) (cd "$PROGRAM_DIR" && timeout "$(machine_deadline 15)" ./kuvelo --show) >>"$WORK/show.log" 2>&1 ||
            fail "kuvelo --show failed: $(cat "$WORK/show.log")" ;;
        taskbar)  # a taskbar's click: _NET_ACTIVE_WINDOW asked of the window manager
            local w
            for w in $(xdotool search --name '^Kuvelo$'); do
                xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state: Iconic' && xdotool windowactivate "$w"
            done 2>/dev/null || true ;;
        restart) restart ;;
        *) fail "no action $1" ;;
    esac
}

# The walk: each line an action and the arrangement it leads to.
WALK="
start setup
special page
cancel setup
normal alone
special page
cancel alone
dblclick setup
normal alone
kuvelo wallpaper
show alone
special page
cancel alone
kuvelo wallpaper
taskbar alone
dblclick setup
kuvelo wallpaper
show setup
special page
cancel setup
restart setup
normal alone
restart alone
special page
cancel alone
kuvelo wallpaper
restart wallpaper
show setup
special page
cancel setup
normal alone
kuvelo wallpaper
restart wallpaper
taskbar setup
dblclick setup
"
# i3 has no minimised state, so no way to the wallpaper and back: the walk
# through the window's own arrangements.
[ "$WM" = i3 ] && WALK="
start setup
special page
cancel setup
normal alone
special page
cancel alone
dblclick setup
restart setup
normal alone
restart alone
dblclick setup
"
step=0
while read -r action arrangement; do
    [ -n "$action" ] || continue
    step=$((step + 1))
    if [ "$action" = start ]; then
        start_kuvelo "2026-12-22 10:10:10"
        # Mapped at once at the setup arrangement's size, not resized to it
        # at the first tick.
        wait_for 15 "the Kuvelo window" kuvelo_window
        first_size=$(client_of "$(kuvelo_window)")
    else
        # The clock alone through the schedule page and back stands where it
        # stood: a window manager placing each new window anew must not walk it.
        [ "$action" = special ] && alone_at=$(client_place)
        act "$action"
    fi
    expect "$arrangement" "step $step ($action → $arrangement under $WM)"
    if [ "$action $arrangement" = "cancel alone" ] && [ "$WM" != i3 ]; then
        back_in_place() { [ "$(client_place)" = "$alone_at" ]; }
        wait_for 5 "step $step: the clock alone back at $alone_at (now $(client_place))" back_in_place
    fi
    if [ "$action" = start ] && [ "$WM" != i3 ]; then
        [ "$first_size" = "497 $((${SETUP_CLIENT#* } + menu_height))" ] ||
            fail "the window was first mapped at $first_size, then arranged"
        wait_for 5 "the frame centred within 1 px (now $(frame_centre))" centred
    fi
done <<<"$WALK"

# 終了 ends it in any arrangement that shows the menu.
[ -n "$(shown_windows)" ] || act show
choose_menu_item "$window" 7
ended_within 10 || fail "終了 did not end the program"
echo "window_arrangements_test ($WM): $step steps passed, 0 failed"
