#!/usr/bin/env bash
# The real program at twice the pixel ratio under Xvfb and Openbox, smooth
# hands on: the clock-alone window shows exactly what --render --scale 2 draws,
# also after the tick at the full minute redrew only where the hands were,
# and the wallpaper is the same picture, centred on the root at its full size.
source "$(dirname "$0")/lib.sh"

make_program_dir
BUILD_DIR=$(dirname "$KUVELO_BIN")
cp "$BUILD_DIR"/*.bmp "$BUILD_DIR"/*.hnd "$PROGRAM_DIR/"
rm -f "$PROGRAM_DIR/Kuvelo.bmp"
sed -e 's/^SectName=Default\r$/SectName=猫\r\nSmoothHands=1\r/' -e 's/^ClockMode=0\r$/ClockMode=1\r/' \
    "$BUILD_DIR/Env.ini.start" >"$PROGRAM_DIR/Env.ini"
grep -q '^SmoothHands=1' "$PROGRAM_DIR/Env.ini" || fail "the settings were not prepared"
render() { (cd "$PROGRAM_DIR" && env -u DISPLAY timeout "$(machine_deadline 20)" ./kuvelo --render "$1" --time "$2" --scale 2); }

start_x 1024x768x24
export QT_SCALE_FACTOR=2
# The first tick draws 10:08, the next one comes at 10:09:00.
render "$WORK/1008.png" 10:08
render "$WORK/1009.png" 10:09
start_kuvelo "2026-12-22 10:08:50"
wait_for 15 "the Kuvelo window" kuvelo_window

# Whether the window's clock (below its menu bar) is the picture given.
window_shows() {
    local window size
    window=$(kuvelo_window)
    [ -n "$window" ] || return 1
    capture_window "$window" "$WORK/window.png"
    size=$(/usr/bin/convert "$WORK/window.png" -format '%w %h' info:)
    [ "${size% *}" -eq 320 ] || return 1
    /usr/bin/convert "$WORK/window.png" -crop "320x320+0+$(( ${size#* } - 320 ))" +repage "$WORK/shown.png"
    [ "$(/usr/bin/compare -metric AE "$WORK/shown.png" "$1" null: 2>&1)" = 0 ]
}
wait_for 8 "the window to show 10:08 as --render --scale 2 draws it" window_shows "$WORK/1008.png"
wait_for 20 "the window to show 10:09 as --render --scale 2 draws it" window_shows "$WORK/1009.png"
[ -n "${KUVELO_SCREENSHOT:-}" ] && cp "$WORK/window.png" "$KUVELO_SCREENSHOT"

# On the desktop: the clock file is the scale-2 picture, centred on the root.
choose_menu_item "$(kuvelo_window)" 2  # 設定 → Kuvelo
wait_for 5 "Kuvelo.bmp" test -s "$PROGRAM_DIR/Kuvelo.bmp"
wait_for 5 "the clock on the root window" root_shows_clock
[ "$(/usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%w %h' info:)" = "320 320" ] ||
    fail "the wallpaper clock is not drawn at twice the size"
render "$WORK/now.png" 10:09
[ "$(/usr/bin/compare -metric AE "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/now.png" null: 2>&1)" = 0 ] ||
    fail "the wallpaper clock differs from --render --scale 2"

signal_kuvelo TERM
ended_within 10 || fail "the program did not end at SIGTERM"
echo "pixel_ratio_test: 1 passed, 0 failed"
