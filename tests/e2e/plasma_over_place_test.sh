#!/usr/bin/env bash
# Plasma with its panel and the clock over the user's wallpaper in each
# corner: the clock Kuvelo puts on the desktop lies wholly inside the area
# the panel leaves (_NET_WORKAREA, which the window manager makes of the
# panel's strut), and the screen shows it as Kuvelo drew it, none of it
# under the panel.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"
source "$(dirname "$0")/plasma.sh"

make_program_dir
start_plasma
wait_for 40 "the desktop" plasma_script "desktops()[0]"
plasma_script "var d = desktops()[0]; d.wallpaperPlugin = 'org.kde.color';
    d.currentConfigGroup = ['Wallpaper', 'org.kde.color', 'General']; d.writeConfig('Color', '#336699');"
wait_for 20 "the user's colour" corner_is 51,102,153
work_area() { xprop -root _NET_WORKAREA | sed -n 's/.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p'; }
panel_left_room() { read -r _ _ w h <<<"$(work_area)"; [ -n "$h" ] && (( w * h < 800 * 600 )); }
wait_for 40 "the panel's strut in the work area" panel_left_room
read -r ax ay aw ah <<<"$(work_area)"

# The clock's rectangle in Kuvelo's picture of the screen: what differs from
# the colour around it.
clock_rect() { /usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%@' info:; }
# Plasma 6's floating panel stands out over the edge of the area it leaves
# by its shadow and part of its gap (16 pixels measured on 6.3): the screen
# is compared above that.
SHADOW=20
clock_shown() {
    [ -s "$PROGRAM_DIR/Kuvelo.bmp" ] || return 1
    capture_root "$WORK/up.png"
    local at size pos cw ch cx cy image
    at=$(clock_rect) size=${at%%+*} pos=${at#*+}
    cw=${size%x*} ch=${size#*x} cx=${pos%+*} cy=${pos#*+}
    (( cy + ch > ay + ah - SHADOW )) && ch=$((ay + ah - SHADOW - cy))
    local region="${cw}x${ch}+${cx}+${cy}"
    for image in "$WORK/up.png" "$PROGRAM_DIR/Kuvelo.bmp"; do
        /usr/bin/convert "$image" -crop "$region" +repage "$WORK/$([ "$image" = "$WORK/up.png" ] && echo shown || echo drawn).png"
    done
    [ "$(/usr/bin/compare -metric AE "$WORK/shown.png" "$WORK/drawn.png" null: 2>&1)" = 0 ]
}
for place in 0 1 2 3 4; do
    printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\nOverPlace=%s\r\nOverMargin=10\r\n' "$place" >"$PROGRAM_DIR/Env.ini"
    rm -f "$PROGRAM_DIR/Kuvelo.bmp"
    start_kuvelo "2026-12-22 10:08:01"
    wait_for 30 "the clock at OverPlace $place wholly on the screen" clock_shown
    at=$(clock_rect)
    size=${at%%+*} pos=${at#*+}
    w=${size%x*} h=${size#*x} x=${pos%+*} y=${pos#*+}
    echo "OverPlace $place: the clock at $at in the work area ${aw}x${ah}+${ax}+${ay}"
    (( x >= ax && y >= ay && x + w <= ax + aw && y + h <= ay + ah )) ||
        fail "OverPlace $place: the clock at $at is not inside the work area ${aw}x${ah}+${ax}+${ay}"
    end_kuvelo close
done
echo "plasma_over_place_test: 1 passed, 0 failed"
