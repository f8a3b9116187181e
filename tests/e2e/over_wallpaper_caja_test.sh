#!/usr/bin/env bash
# The clock over the user's wallpaper on MATE: a real caja draws the desktop
# from the dconf store. Over the user's zoomed photograph the
# desktop stays as caja drew it outside the clocks, each clock is the one
# --render draws, a picture the user picks while the clock is up becomes the
# base from the next minute, and the end gives back the desktop and the store,
# or the user's pick where they made one.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/over_desktop.sh"
source "$(dirname "$0")/real_desktop.sh"

make_program_dir
# One monitor: caja on Xvfb draws its desktop on the first of monitors made
# with xrandr --setmonitor only; the X11 test covers two.
start_x 800x600x24
export XDG_CURRENT_DESKTOP=MATE
start_dconf

/usr/bin/convert -size 900x500 -seed 7 plasma:fractal -blur 0x1 "$WORK/photo.png"
gsettings set org.mate.background picture-filename "$WORK/photo.png"
gsettings set org.mate.background picture-options zoom
gsettings set org.mate.background primary-color '#336699'
gsettings set org.mate.caja.desktop computer-icon-visible false 2>/dev/null || true
gsettings set org.mate.caja.desktop home-icon-visible false 2>/dev/null || true
gsettings set org.mate.caja.desktop trash-icon-visible false 2>/dev/null || true

caja --force-desktop -n >"$WORK/caja.log" 2>&1 &
PIDS+=($!)
wait_for 20 "caja's desktop" bash -c "xprop -root _NET_CLIENT_LIST | grep -q window &&
    xwd -silent -root | /usr/bin/convert xwd:- -format '%[fx:int(255*p{700,500}.r+255*p{700,500}.g)]' info: | grep -qv '^0$'"
wait_for 20 "the desktop to settle" stands_still root_pixels
capture_root "$WORK/before.png"
dconf dump / >"$WORK/store-before"

(cd "$PROGRAM_DIR" && ./kuvelo --render "$WORK/clock.png" --time 10:08) || fail "--render failed"
cw=$(/usr/bin/convert "$WORK/clock.png" -format '%w' info:)
ch=$(/usr/bin/convert "$WORK/clock.png" -format '%h' info:)
clocks=("${cw}x${ch}+$(((800 - cw) / 2))+$(((600 - ch) / 2))")

# Whether the screen shows the clock (default: the one drawn for 10:08) over the wallpaper.
shows_over() {
    local clock=${1:-$WORK/clock.png} at
    capture_root "$WORK/up.png"
    for at in "${clocks[@]}"; do
        /usr/bin/convert "$WORK/up.png" -crop "$at" +repage "$WORK/clock-up.png"
        [ "$(/usr/bin/compare -metric AE "$WORK/clock-up.png" "$clock" null: 2>&1)" = 0 ] || return 1
    done
}
# Kuvelo zooms the photograph with Qt's filter where caja uses GDK's: 0.02 of
# the full range allows for the two filters' rounding, where a wrong place,
# style or monitor gives ten times that.
outside_agrees() {
    masked "$1" "$WORK/a-masked.png"
    masked "$WORK/up.png" "$WORK/b-masked.png"
    local mae
    mae=$(/usr/bin/compare -metric MAE "$WORK/a-masked.png" "$WORK/b-masked.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    echo "MAE $mae" >"$WORK/mae"
    awk -v m="$mae" 'BEGIN { exit !(m <= 0.02) }'
}

printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 30 "the clock over the wallpaper" shows_over
outside_agrees "$WORK/before.png" || fail "the wallpaper outside the clocks differs ($(cat "$WORK/mae"))"
cp "$WORK/up.png" "$WORK/over-up.png"

# SIGTERM gives back the store byte for byte and the desktop pixel for pixel.
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
wait_for 10 "the store as it was" bash -c "dconf dump / | cmp -s - '$WORK/store-before'"
wait_for 30 "the desktop as it was" root_equals "$WORK/before.png"

start_kuvelo "2026-12-22 10:08:20"
wait_for 30 "the clock over the wallpaper again" shows_over

# The user picks another picture while the clock is up: from the next minute
# it is the base.
/usr/bin/convert -size 400x300 -seed 11 plasma:fractal "$WORK/picked.png"
gsettings set org.mate.background picture-filename "$WORK/picked.png"
/usr/bin/convert "$WORK/picked.png" -resize 800x600^ -gravity center -extent 800x600 "$WORK/picked-screen.png"
# The user's pick shows at once (their keys replace Kuvelo's); the clock comes
# back over it with the next minute, 10:09, or 10:10 on a machine so busy that
# the pick came after 10:09.
for minute in 09 10; do
    (cd "$PROGRAM_DIR" && ./kuvelo --render "$WORK/clock-$minute.png" --time "10:$minute") || fail "--render failed"
done
picked_is_base() {
    { shows_over "$WORK/clock-09.png" || shows_over "$WORK/clock-10.png"; } &&
        outside_agrees "$WORK/picked-screen.png"
}
wait_for 130 "the picked picture under the clock" picked_is_base

signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
[ "$(gsettings get org.mate.background picture-filename)" = "'$WORK/picked.png'" ] ||
    fail "the picture picked while the clock was up did not stay"
[ "$(gsettings get org.mate.background picture-options)" = "'zoom'" ] || fail "the style did not come back"
# The desktop shows the picked picture alone, the clock gone (the same filter tolerance).
picked_alone() {
    capture_root "$WORK/end.png"
    local mae
    mae=$(/usr/bin/compare -metric MAE "$WORK/end.png" "$WORK/picked-screen.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    awk -v m="$mae" 'BEGIN { exit !(m <= 0.02) }'
}
wait_for 30 "the picked picture alone on the desktop" picked_alone
echo "over_wallpaper_caja_test: 1 passed, 0 failed"
