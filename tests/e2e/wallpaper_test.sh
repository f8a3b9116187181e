#!/usr/bin/env bash
# The clock on a real X11 desktop: "Kuvelo" puts it on the root window and
# renews it at the full minute; "通常時計" and closing give the desktop back.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
root_before="$WORK/root-before.png"
capture_root "$root_before"
pixmap_before=$(root_pixmap)

start_kuvelo "2026-12-22 10:08:50"
wait_for 15 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)
wait_for 15 "the first tick's setup layout" setup_layout_shown

choose_menu_item "$window" 2  # 設定 → Kuvelo
wait_for 3 "Kuvelo.bmp" test -s "$PROGRAM_DIR/Kuvelo.bmp"
wait_for 3 "the clock on the root window" root_shows_clock
cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/first.bmp"

# Just after 10:09:00 the clock is renewed with the minute hand one step on.
wait_for 15 "the next minute" bash -c "! cmp -s '$PROGRAM_DIR/Kuvelo.bmp' '$WORK/first.bmp'"
wait_for 3 "the renewed clock on the root window" root_shows_clock

# Back into the window: it is restored with the clock alone, and the root as it was.
restored() {
    xdotool windowmap "$window" 2>/dev/null || true
    activate "$window"
    xdotool search --onlyvisible --name '^Kuvelo$' | grep -q .
}
wait_for 15 "the restored window" restored
window=$(kuvelo_window)
choose_menu_item "$window" 1  # 設定 → 通常時計
wait_for 3 "the wallpaper back" root_pixmap_is "$pixmap_before"
# The corner the window does not cover shows the desktop's own background again.
root_equals "$root_before" 40x20+0+0 || fail "the corner of the desktop is not as it was"
geometry=$(xdotool getwindowgeometry "$(kuvelo_window)" | awk '/Geometry/ {print $2}')
[ "${geometry%x*}" = 128 ] || fail "the window alone is $geometry, not 128 wide"

# Closing with Alt+F4 leaves the desktop as it was.
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"
root_equals "$root_before" || fail "the root window is not as it was"
grep -q "^ClockMode=1" "$PROGRAM_DIR/Env.ini" || fail "Env.ini does not hold the mode"
echo "wallpaper_test: 1 passed, 0 failed"
