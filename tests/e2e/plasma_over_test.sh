#!/usr/bin/env bash
# Plasma with the clock over the user's wallpaper: plasmashell shows a
# photograph scaled to fit on the user's colour; while the clock is up the
# desktop is that wallpaper with Kuvelo's clock at the centre, as --render
# draws it; after SIGTERM and after the window is closed the desktop and
# Plasma's configuration are back as they were.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"
source "$(dirname "$0")/plasma.sh"
source "$(dirname "$0")/over_desktop.sh"

make_program_dir
start_plasma

# Scaled to fit, the photograph leaves the user's colour above and below.
photo="$WORK/home/my photo.png"
make_photo "$photo" 1000x500
wait_for 40 "the desktop" plasma_script "desktops()[0]"
plasma_script "var d = desktops()[0]; d.wallpaperPlugin = 'org.kde.image';
    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
    d.writeConfig('Image', 'file://$photo'); d.writeConfig('FillMode', 1);
    d.writeConfig('Color', '#336699');"
wait_for 20 "the user's wallpaper" corner_is 51,102,153
wait_for 20 "Plasma to save its configuration" grep -q 'Color=#336699' "$APPLETSRC"
plasma_drawn() { cat "$APPLETSRC"; root_pixels; }
wait_for 20 "Plasma to finish its configuration and its drawing" stands_still plasma_drawn
keep_config_before
capture_root "$WORK/before.png"

render_over "$photo" scaled 800x600 10:08 "$WORK/render.bmp"
over_up() {
    capture_root "$WORK/up.png" && over_agrees "$WORK/up.png" "$WORK/before.png" "$WORK/render.bmp" "$DESKTOP"
}
for how in TERM close; do
    printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:08:20"
    wait_for 30 "the clock over the wallpaper (mean error outside the clock ${OVER_ERROR:-unknown})" over_up
    echo "plasma over: mean error outside the clock $OVER_ERROR"
    cp "$WORK/up.png" "$WORK/over-up-$how.png"
    end_kuvelo "$how"
    wait_for 20 "the desktop back after the $how" root_equals "$WORK/before.png" "$DESKTOP"
    wait_for 20 "the configuration back after the $how" config_back
done

# The user picks another picture, positioning and colour while the clock is
# up (at the minute's start, long before the next): within two seconds,
# still at 10:08, the clock is over their pick as they chose it, Plasma's
# configuration rewritten; after the close Plasma's own drawing of the pick
# is what the clock stood on.
printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:01"
wait_for 30 "the clock over the wallpaper again" over_up
picked="$WORK/home/picked.png"
/usr/bin/convert -size 400x300 -seed 11 plasma:fractal "$picked"
plasma_script "var d = desktops()[0]; d.wallpaperPlugin = 'org.kde.image';
    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
    d.writeConfig('Image', 'file://$picked'); d.writeConfig('FillMode', 2);
    d.writeConfig('Color', '#993366');"
/usr/bin/convert "$picked" -resize 800x600^ -gravity center -extent 800x600 "$WORK/picked-screen.png"
picked_up() {
    capture_root "$WORK/up.png" && over_agrees "$WORK/up.png" "$WORK/picked-screen.png" "$WORK/render.bmp" "$DESKTOP"
}
wait_for 2 "the picked picture in its style under the clock (mean error outside ${OVER_ERROR:-unknown})" picked_up
echo "plasma over, the pick: mean error outside the clock $OVER_ERROR"
cp "$WORK/up.png" "$WORK/picked-up.png"
end_kuvelo close
grep -q "Image=file://$picked" "$APPLETSRC" || fail "the pick did not stay"
own_drawing() { stands_still root_pixels && capture_root "$WORK/end.png" &&
    over_agrees "$WORK/picked-up.png" "$WORK/end.png" "$WORK/render.bmp" "$DESKTOP"; }
wait_for 30 "Plasma's own drawing of the pick to be the base (mean error outside ${OVER_ERROR:-unknown})" own_drawing
echo "plasma over, Plasma's own drawing of the pick: mean error outside the clock $OVER_ERROR"
echo "plasma_over_test: 1 passed, 0 failed"
