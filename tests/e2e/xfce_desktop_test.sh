#!/usr/bin/env bash
# Xfce: a real xfdesktop draws the backdrop from a real xfconfd, both on the
# test's own bus. With the image style "none" the desktop shows no picture at
# all; the clock must still stand at its own size at the centre, on the
# backdrop's colour as xfdesktop shows it, and every property must come back
# as it was.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"

make_program_dir
start_x 800x600x24
start_xfconfd

# Xvfb's one monitor is called "screen".
backdrop=/backdrop/screen0/monitorscreen/workspace0
/usr/bin/convert -size 400x300 gradient:red-yellow "$WORK/user's wallpaper.png"
xfconf-query -c xfce4-desktop -n -p "$backdrop/last-image" -t string -s "$WORK/user's wallpaper.png"
xfconf-query -c xfce4-desktop -n -p "$backdrop/image-style" -t int -s 0
xfconf-query -c xfce4-desktop -n -p "$backdrop/rgba1" -t double -s 0.2 -t double -s 0.4 -t double -s 0.6 -t double -s 1
# No colour style: xfdesktop 4.18 draws the colour solid, 4.20 draws the
# backdrop transparent, which shows black.
case $(xfdesktop --version | head -n 1) in
*" 4.18."*) field_colour=51,102,153 ;;
*) field_colour=0,0,0 ;;
esac
desktop_store() { xfconf_store; }

xfdesktop --disable-wm-check >"$WORK/xfdesktop.log" 2>&1 &
PIDS+=($!)
# The window first: the screen is black before xfdesktop draws anything.
backdrop_drawn() {
    xdotool search --onlyvisible --classname '^xfdesktop$' >/dev/null || return 1
    capture_root "$WORK/start.png"
    [ "$(pixel "$WORK/start.png" 400 590)" = "$field_colour" ]
}
wait_for 20 "xfdesktop's backdrop" backdrop_drawn
wait_for 20 "the icons to settle" stands_still root_pixels

clock_comes_and_goes

/usr/bin/convert -size 400x300 gradient:green-white "$WORK/picked.png"
user_picks() { xfconf-query -c xfce4-desktop -p "$backdrop/last-image" -s "$WORK/picked.png"; }
user_pick_kept() {
    [ "$(xfconf-query -c xfce4-desktop -p "$backdrop/last-image")" = "$WORK/picked.png" ] &&
        [ "$(xfconf-query -c xfce4-desktop -p "$backdrop/image-style")" = 0 ]
}
user_pick_comes_back
store_stopped_across_a_minute "$XFCONFD_PID" xfconfd

# A program folder whose name is no UTF-8 (Latin-1 "café"): xfconf takes only
# UTF-8 text, so the start says so in a box, once, the backdrops stay as they
# are, and Kuvelo.bmp is still written.
error_box() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Kuvelo$' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && echo "$w"
    done | head -n 1
}
has_error_box() { [ -n "$(error_box)" ]; }
latin1_dir="$WORK/caf"$'\xe9'
mkdir -p "$latin1_dir"
cp "$KUVELO_BIN" "$latin1_dir/kuvelo"
printf '[Default]\r\nClockMode=2\r\n' >"$latin1_dir/Env.ini"
desktop_store >"$WORK/store-before-latin1"
PROGRAM_DIR=$latin1_dir start_kuvelo "2026-12-22 10:08:20"
wait_for 40 "the box that says the folder's name is no UTF-8" has_error_box
activate "$(error_box)"
xdotool key Return
wait_for 20 "Kuvelo.bmp in the folder" test -s "$latin1_dir/Kuvelo.bmp"
! has_error_box || fail "a second box after the first minute"
store_is "$WORK/store-before-latin1" || fail "xfconf was given the folder's name"
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
store_is "$WORK/store-before-latin1" || fail "the close changed xfconf"
echo "xfce_desktop_test: 1 passed, 0 failed"
