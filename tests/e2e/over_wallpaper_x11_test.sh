#!/usr/bin/env bash
# The clock over the user's own wallpaper on bare X11 with two monitors: a
# photograph set by feh (or hsetroot) stays as it was outside the clocks, the
# clock on each monitor is the one --render draws, and the end gives the
# desktop back exactly.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/over_desktop.sh"

command -v feh >/dev/null || command -v hsetroot >/dev/null || { echo "no feh or hsetroot"; exit 77; }
make_program_dir
start_x 1280x480x24
xrandr --setmonitor left 640/0x480/0+0+0 screen >/dev/null
xrandr --setmonitor right 640/0x480/0+640+0 none >/dev/null

# A photograph-like picture of another size than the screen, so the desktop's
# own scaling is part of what is kept.
/usr/bin/convert -size 900x500 -seed 7 plasma:fractal -blur 0x1 "$WORK/photo.png"
if command -v feh >/dev/null; then
    feh --no-fehbg --bg-fill "$WORK/photo.png"
else
    hsetroot -fill "$WORK/photo.png" >/dev/null
fi
wait_for 5 "the user's pixmap" bash -c '[ "$(xprop -root _XROOTPMAP_ID)" != "_XROOTPMAP_ID:  not found." ]'
capture_root "$WORK/before.png"
pixmap_before=$(root_pixmap)

printf '[Default]\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the Kuvelo window" kuvelo_window
wait_for 15 "the first tick's setup layout" setup_layout_shown
window=$(kuvelo_window)
choose_menu_item "$window" 2  # 設定 → Kuvelo
wait_for 5 "Kuvelo.bmp" test -s "$PROGRAM_DIR/Kuvelo.bmp"

# Kuvelo's picture is the whole screen, shown 1:1.
[ "$(/usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%wx%h' info:)" = 1280x480 ] ||
    fail "Kuvelo.bmp is not the screen's size"
(cd "$PROGRAM_DIR" && ./kuvelo --render "$WORK/clock.png" --time 10:08) || fail "--render failed"
cw=$(/usr/bin/convert "$WORK/clock.png" -format '%w' info:)
ch=$(/usr/bin/convert "$WORK/clock.png" -format '%h' info:)
clocks=()
for left in 0 640; do clocks+=("${cw}x${ch}+$((left + (640 - cw) / 2))+$(((480 - ch) / 2))"); done

# Whether the screen shows the clock (default: the one drawn for 10:08) on both monitors.
shows_over() {
    local clock=${1:-$WORK/clock.png} at
    capture_root "$WORK/up.png"
    for at in "${clocks[@]}"; do
        /usr/bin/convert "$WORK/up.png" -crop "$at" +repage "$WORK/clock-up.png"
        [ "$(/usr/bin/compare -metric AE "$WORK/clock-up.png" "$clock" null: 2>&1)" = 0 ] || return 1
    done
}
wait_for 10 "the clock over the wallpaper on both monitors" shows_over

# Outside the clocks the screen is the user's wallpaper. The base is the
# root's own pixmap read back, so nothing is scaled again: a tolerance of
# 0.002 (of the full range) stands only for a filter's rounding.
masked "$WORK/before.png" "$WORK/before-masked.png"
masked "$WORK/up.png" "$WORK/up-masked.png"
mae=$(/usr/bin/compare -metric MAE "$WORK/before-masked.png" "$WORK/up-masked.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
awk -v m="$mae" 'BEGIN { exit !(m <= 0.002) }' || fail "the wallpaper outside the clocks differs (MAE $mae)"

# The end by SIGTERM gives back the user's pixmap and the screen exactly.
signal_kuvelo TERM
wait "$KUVELO_PID" || true
wait_for 5 "the wallpaper back" root_pixmap_is "$pixmap_before"
root_equals "$WORK/before.png" || fail "the desktop is not as it was"

# A clock killed over the wallpaper stays until the next start gives the
# user's pixmap back.
printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 20 "the clock over the wallpaper again" shows_over
signal_kuvelo KILL
wait "$KUVELO_PID" 2>/dev/null || true
shows_over || fail "the killed clock is not on the desktop"
printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the Kuvelo window" kuvelo_window
wait_for 15 "the first tick's setup layout" setup_layout_shown
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"
root_pixmap_is "$pixmap_before" || fail "the user's pixmap did not come back after the kill"
wait_for 10 "the desktop as it was after the kill" root_equals "$WORK/before.png"

# A picture the user sets while the clock is up (the root's pixmap property
# told) is under the clock within two seconds, still at 10:08.
command -v feh >/dev/null || { echo "over_wallpaper_x11_test: 1 passed, 0 failed (no feh for the picks)"; exit 0; }
/usr/bin/convert -size 700x700 -seed 11 plasma:fractal -blur 0x1 "$WORK/picked.png"
feh --no-fehbg --bg-fill "$WORK/picked.png"
wait_for 5 "feh's drawing of the pick" stands_still root_pixels
capture_root "$WORK/picked-before.png"
feh --no-fehbg --bg-fill "$WORK/photo.png"
printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:01"
wait_for 20 "the clock over the wallpaper for the picks" shows_over
feh --no-fehbg --bg-fill "$WORK/picked.png"
picked_is_base() {
    shows_over && masked "$WORK/picked-before.png" "$WORK/before-masked.png" &&
        masked "$WORK/up.png" "$WORK/up-masked.png" &&
        mae=$(/usr/bin/compare -metric MAE "$WORK/before-masked.png" "$WORK/up-masked.png" null: 2>&1 |
            sed 's/.*(\(.*\))/\1/') && awk -v m="$mae" 'BEGIN { exit !(m <= 0.002) }'
}
wait_for 2 "the picked picture under the clock" picked_is_base

# A colour set over it without a pixmap (xsetroot -solid, which no property
# tells of) is the base from the next minute on, and stays after the end.
(cd "$PROGRAM_DIR" && ./kuvelo --render "$WORK/clock-09.png" --time 10:09) || fail "--render failed"
xsetroot -solid '#336699'
on_colour() { shows_over "$WORK/clock-09.png" && [ "$(pixel "$WORK/up.png" 5 5)" = 51,102,153 ] &&
    [ "$(pixel "$WORK/up.png" 1275 475)" = 51,102,153 ]; }
wait_for 75 "the 10:09 clock on the colour set over the picture" on_colour
end_kuvelo_by_term() { signal_kuvelo TERM; wait "$KUVELO_PID" || true; }
end_kuvelo_by_term
colour_alone() { capture_root "$WORK/end.png" && [ "$(pixel "$WORK/end.png" 320 240)" = 51,102,153 ] &&
    [ "$(pixel "$WORK/end.png" 960 240)" = 51,102,153 ]; }
wait_for 5 "the colour alone after the end" colour_alone
echo "over_wallpaper_x11_test: 1 passed, 0 failed"
