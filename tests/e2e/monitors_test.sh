#!/usr/bin/env bash
# A bare X11 root with two monitors side by side: the clock stands at its own
# size at the centre of each, and every way of ending gives the root back
# pixel for pixel; a root the clock never covered is never touched.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 1280x480x24
xrandr --setmonitor left 640/0x480/0+0+0 screen >/dev/null
xrandr --setmonitor right 640/0x480/0+640+0 none >/dev/null

# Whether the clock stands centred on both monitors.
clock_on_both_monitors() {
    capture_root "$WORK/root.png"
    local bw bh left
    bw=$(/usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%w' info:)
    bh=$(/usr/bin/convert "$PROGRAM_DIR/Kuvelo.bmp" -format '%h' info:)
    for left in 0 640; do
        /usr/bin/convert "$WORK/root.png" -crop "${bw}x${bh}+$((left + (640 - bw) / 2))+$(((480 - bh) / 2))" \
            +repage "$WORK/copy.png"
        [ "$(/usr/bin/compare -metric AE "$WORK/copy.png" "$PROGRAM_DIR/Kuvelo.bmp" null: 2>&1)" = 0 ] || return 1
    done
}

stop_kuvelo() {
    signal_kuvelo TERM
    ended_within 30 || fail "SIGTERM did not end the program"
    wait "$KUVELO_PID" || fail "the program ended with $?"
}

# A solid colour and a start that never puts the clock up.
xsetroot -solid '#336699'
capture_root "$WORK/solid.png"
printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the Kuvelo window" kuvelo_window
wait_for 15 "the first tick's setup layout" setup_layout_shown
stop_kuvelo
root_equals "$WORK/solid.png" || fail "a close that never put the clock up changed the root"

# The user's wallpaper as a root-setting tool leaves it, then the clock over it.
hsetroot -solid '#996633' >/dev/null
capture_root "$WORK/wallpaper.png"
pixmap_before=$(root_pixmap)
[ "$pixmap_before" != none ] || fail "hsetroot set no root pixmap"
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:52"
wait_for 15 "the clock at the centre of each monitor" clock_on_both_monitors
# The next minute redraws only where the hands moved, on both copies.
cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/first.bmp"
clock_pixmap=$(root_pixmap)
wait_for 20 "the next minute" bash -c "! cmp -s '$PROGRAM_DIR/Kuvelo.bmp' '$WORK/first.bmp'"
wait_for 5 "the renewed clock at the centre of each monitor" clock_on_both_monitors
root_pixmap_is "$clock_pixmap" || fail "the next minute made a new root pixmap"
stop_kuvelo
root_pixmap_is "$pixmap_before" || fail "SIGTERM left the root pixmap at $(root_pixmap)"
root_equals "$WORK/wallpaper.png" || fail "SIGTERM did not give the root back as it was"

# SIGKILL leaves the clock; the next start gives the wallpaper back.
start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the clock at the centre of each monitor" clock_on_both_monitors
signal_kuvelo KILL
wait "$KUVELO_PID" 2>/dev/null || true
clock_on_both_monitors || fail "the killed clock is not on the desktop"
printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the Kuvelo window" kuvelo_window
wait_for 15 "the first tick's setup layout" setup_layout_shown
stop_kuvelo
root_pixmap_is "$pixmap_before" || fail "after SIGKILL the root pixmap is $(root_pixmap)"
root_equals "$WORK/wallpaper.png" || fail "after SIGKILL and a new start the root is not as it was"
[ -z "$(xprop -root _KUVELO_PMAP_ID | grep 'pixmap id')" ] || fail "Kuvelo's mark stayed on the root"
echo "monitors_test: 3 passed, 0 failed"
