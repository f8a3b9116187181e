#!/usr/bin/env bash
# The clock over the user's wallpaper on MATE: a real caja draws the desktop
# from the dconf store. Over the user's zoomed photograph the
# desktop stays as caja drew it outside the clocks, each clock is the one
# --render draws, a picture, style and colour the user picks while the clock
# is up are the base within two seconds, and the end gives back the desktop
# and the store,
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
# Kuvelo zooms the photograph with its Lanczos filter where caja uses GDK's: 0.02 of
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

# At the minute's start, so that the pick below comes long before the next.
start_kuvelo "2026-12-22 10:08:01"
wait_for 30 "the clock over the wallpaper again" shows_over

# The user picks another picture, style, colour and gradient while the clock is up:
# within two seconds, and still at 10:08, the clock is over their pick in
# their style, the store's change signal told.
/usr/bin/convert -size 400x200 -seed 11 plasma:fractal "$WORK/picked.png"
gsettings set org.mate.background picture-filename "$WORK/picked.png"
gsettings set org.mate.background picture-options scaled
gsettings set org.mate.background primary-color '#993366'
# Above and below the picture, the gradient MATE shades by default.
gsettings set org.mate.background color-shading-type vertical-gradient
gsettings set org.mate.background secondary-color '#33cc66'
/usr/bin/convert -size 800x600 gradient:'#993366-#33cc66' \( "$WORK/picked.png" -resize 800x600 \) \
    -gravity center -composite "$WORK/picked-screen.png"
picked_is_base() { shows_over && outside_agrees "$WORK/picked-screen.png"; }
wait_for 2 "the picked picture in its style under the clock ($(cat "$WORK/mae" 2>/dev/null))" picked_is_base
cp "$WORK/up.png" "$WORK/picked-up.png"

signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
[ "$(gsettings get org.mate.background picture-filename)" = "'$WORK/picked.png'" ] ||
    fail "the picture picked while the clock was up did not stay"
[ "$(gsettings get org.mate.background picture-options)" = "'scaled'" ] || fail "the style picked did not stay"
# The desktop shows the picked picture alone, the clock gone, and what caja
# itself draws of it (its gradient too) is what the clock stood on.
picked_alone() {
    # After caja's fade from the clock to the picture.
    stands_still root_pixels || return 1
    capture_root "$WORK/end.png"
    local mae
    mae=$(/usr/bin/compare -metric MAE "$WORK/end.png" "$WORK/picked-screen.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    awk -v m="$mae" 'BEGIN { exit !(m <= 0.02) }' && cp "$WORK/picked-up.png" "$WORK/up.png" &&
        outside_agrees "$WORK/end.png"
}
wait_for 30 "the picked picture alone on the desktop, as under the clock" picked_alone
echo "caja's own drawing of the pick against the base under the clock: $(cat "$WORK/mae")"
echo "over_wallpaper_caja_test: 1 passed, 0 failed"
