#!/usr/bin/env bash
# Xfce with the clock over the user's wallpaper: a real xfdesktop draws a
# photograph zoomed to fill; while the clock is up the screen is that
# wallpaper with Kuvelo's clock at the centre, as --render draws it; after
# SIGTERM and after the window is closed the desktop and every property of
# xfconf are back as they were. Beside the user's backdrop xfconfd reads a
# distribution's default profile, as Debian's names its own picture for
# numbered monitors xfdesktop no longer draws: never the user's wallpaper.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"
source "$(dirname "$0")/over_desktop.sh"

make_program_dir
start_x 800x600x24
shipped="$WORK/share/images/distribution-default.png"
mkdir -p "${shipped%/*}" "$WORK/xdg/xfce4/xfconf/xfce-perchannel-xml"
/usr/bin/convert -size 1000x700 gradient:navy-white "$shipped"
numbered_monitor() {
    cat <<XML
      <property name="$1" type="empty">
        <property name="color-style" type="int" value="1"/>
        <property name="image-path" type="string" value="$shipped"/>
        <property name="last-image" type="string" value="$shipped"/>
      </property>
XML
}
cat >"$WORK/xdg/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
$(numbered_monitor monitor0)
$(numbered_monitor monitor1)
    </property>
  </property>
</channel>
XML
export XDG_CONFIG_DIRS="$WORK/xdg:${XDG_CONFIG_DIRS:-/etc/xdg}"
start_xfconfd
[ "$(xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/last-image)" = "$shipped" ] ||
    fail "xfconfd did not read the default profile"

backdrop=/backdrop/screen0/monitorscreen/workspace0
photo="$WORK/home/user's photo.png"
make_photo "$photo" 1000x700
xfconf-query -c xfce4-desktop -n -p "$backdrop/last-image" -t string -s "$photo"
xfconf-query -c xfce4-desktop -n -p "$backdrop/image-style" -t int -s 5
xfconf-query -c xfce4-desktop -n -p "$backdrop/rgba1" -t double -s 0.2 -t double -s 0.4 -t double -s 0.6 -t double -s 1
desktop_store() { xfconf_store; }

xfdesktop --disable-wm-check >"$WORK/xfdesktop.log" 2>&1 &
PIDS+=($!)
photo_drawn() { capture_root "$WORK/start.png" && [ "$(pixel "$WORK/start.png" 400 300)" != 0,0,0 ]; }
wait_for 20 "xfdesktop's backdrop" photo_drawn
wait_for 20 "the icons to settle" stands_still root_pixels
capture_root "$WORK/before.png"
desktop_store >"$WORK/store-before"

render_over "$photo" zoom 800x600 10:08 "$WORK/render.bmp"
over_up() { capture_root "$WORK/up.png" && over_agrees "$WORK/up.png" "$WORK/before.png" "$WORK/render.bmp"; }
for how in TERM close; do
    printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:08:20"
    wait_for 30 "the clock over the wallpaper (mean error outside the clock ${OVER_ERROR:-unknown})" over_up
    echo "xfce over: mean error outside the clock $OVER_ERROR"
    cp "$WORK/up.png" "$WORK/over-up-$how.png"
    end_kuvelo "$how"
    wait_for 10 "the store as it was after the $how" store_is "$WORK/store-before"
    wait_for 30 "the desktop as it was after the $how" root_equals "$WORK/before.png"
done

# The user picks another picture, style and gradient while the clock is up
# (at the minute's start, long before the next): within two seconds, still
# at 10:08, the clock is over their pick as they chose it, xfconf's
# PropertyChanged heard.
printf '[Default]\r\nClockMode=2\r\nOverWallpaper=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:01"
wait_for 30 "the clock over the wallpaper again" over_up
picked="$WORK/home/picked.png"
/usr/bin/convert -size 400x200 -seed 11 plasma:fractal "$picked"
xfconf-query -c xfce4-desktop -p "$backdrop/rgba2" -n -t double -s 0.2 -t double -s 0.8 -t double -s 0.4 -t double -s 1
xfconf-query -c xfce4-desktop -p "$backdrop/color-style" -n -t int -s 2
xfconf-query -c xfce4-desktop -p "$backdrop/image-style" -t int -s 4
xfconf-query -c xfce4-desktop -p "$backdrop/last-image" -s "$picked"
/usr/bin/convert -size 800x600 gradient:'#336699-#33cc66' \( "$picked" -resize 800x600 \) -gravity center -composite \
    "$WORK/picked-screen.png"
picked_up() { capture_root "$WORK/up.png" && over_agrees "$WORK/up.png" "$WORK/picked-screen.png" "$WORK/render.bmp"; }
wait_for 2 "the picked picture in its style under the clock (mean error outside ${OVER_ERROR:-unknown})" picked_up
echo "xfce over, the pick: mean error outside the clock $OVER_ERROR"
cp "$WORK/up.png" "$WORK/picked-up.png"
end_kuvelo close
[ "$(xfconf-query -c xfce4-desktop -p "$backdrop/last-image")" = "$picked" ] || fail "the pick did not stay"
# What xfdesktop itself draws of the pick is what the clock stood on.
own_drawing() { stands_still root_pixels && capture_root "$WORK/end.png" &&
    over_agrees "$WORK/picked-up.png" "$WORK/end.png" "$WORK/render.bmp"; }
wait_for 30 "xfdesktop's own drawing of the pick to be the base (mean error outside ${OVER_ERROR:-unknown})" own_drawing
echo "xfce over, xfdesktop's own drawing of the pick: mean error outside the clock $OVER_ERROR"
echo "xfce_over_test: 1 passed, 0 failed"
