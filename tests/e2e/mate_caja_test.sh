#!/usr/bin/env bash
# MATE: a real caja draws the desktop from the dconf store that Kuvelo writes
# through GSettings. The user's picture is zoomed to fill the screen; the
# clock must stand at its own size at the centre, on the user's own colour,
# and the user's look must come back.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"

make_program_dir
start_x 800x600x24
export XDG_CURRENT_DESKTOP=MATE
start_dconf

/usr/bin/convert -size 400x300 gradient:red-yellow "$WORK/user's wallpaper.png"
gsettings set org.mate.background picture-filename "$WORK/user's wallpaper.png"
gsettings set org.mate.background picture-options zoom
gsettings set org.mate.background primary-color '#336699'
gsettings set org.mate.background color-shading-type vertical-gradient
field_colour=51,102,153
desktop_store() { dconf dump /; }

caja --force-desktop -n >"$WORK/caja.log" 2>&1 &
PIDS+=($!)
# The desktop is drawn once its window stands and shows the user's picture.
wait_for 20 "caja's desktop" bash -c "xprop -root _NET_CLIENT_LIST | grep -q window &&
    xwd -silent -root | /usr/bin/convert xwd:- -format '%[fx:int(255*p{400,590}.g)]' info: | grep -qv '^0$'"
wait_for 20 "the icons to settle" stands_still root_pixels

clock_comes_and_goes

/usr/bin/convert -size 400x300 gradient:green-white "$WORK/picked.png"
user_picks() { gsettings set org.mate.background picture-filename "$WORK/picked.png"; }
user_pick_kept() {
    [ "$(gsettings get org.mate.background picture-filename)" = "'$WORK/picked.png'" ] &&
        [ "$(gsettings get org.mate.background picture-options)" = "'zoom'" ]
}
user_pick_comes_back
store_stopped_across_a_minute "$DCONF_PID" dconf-service
echo "mate_caja_test: 1 passed, 0 failed"
