#!/usr/bin/env bash
# sway with the clock over the user's wallpaper: sway's swaybg shows a
# photograph zoomed to fill (the user's line names no colour); while the
# clock is up the output is that wallpaper with Kuvelo's clock at the centre,
# as --render draws it; after SIGTERM and after the window is closed the
# output is as it was, pixel for pixel, and sway's swaybg paints no colour
# the configuration does not name. As root everything runs as the user nobody.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/over_desktop.sh"

make_program_dir
source "$(dirname "$0")/sway.sh"
photo="$WORK/photo.png"
make_photo "$photo" 1000x700
chmod 644 "$photo"
start_sway "output * bg $photo fill"
export SWAYSOCK=$SWAY_SOCKET

# The pictures, modes and colours sway's swaybg (known by the working
# directory it gets from sway) is given, once each. The outputs are left
# out: an output's own configuration that the clock's "output *" reached
# carries the same background.
swaybg_arguments() {
    local pid
    for pid in $(pgrep -x swaybg); do
        [ "$(readlink "/proc/$pid/cwd")" = "$HOME" ] &&
            tr '\0' '\n' <"/proc/$pid/cmdline" | awk 'NR > 1 && $0 != "-o" && prev != "-o" { print } { prev = $0 }' | sort -u
    done
    return 0
}
photo_shown() { screen "$WORK/now.png" && [ "$(pixel "$WORK/now.png" 5 5)" != 63,63,63 ]; }
wait_for 10 "the photograph" photo_shown
screen_pixels() { "${AS[@]}" grim -; }
wait_for 10 "swaybg to finish drawing" stands_still screen_pixels
screen "$WORK/before.png"
swaybg_arguments >"$WORK/swaybg-before"
grep -qx fill "$WORK/swaybg-before" || fail "sway runs no swaybg for the photograph: $(cat "$WORK/swaybg-before")"

over_up() { window_away; screen "$WORK/up.png" && over_agrees "$WORK/up.png" "$WORK/before.png" "$WORK/render.bmp"; }
swaybg_as_before() { swaybg_arguments | cmp -s - "$WORK/swaybg-before"; }
for how in TERM close; do
    start_kuvelo_here 2 $'OverWallpaper=1\r\n'
    render_over "$photo" zoom 800x600 "10:1$STARTS" "$WORK/render.bmp"
    wait_for 30 "the clock over the wallpaper (mean error outside the clock ${OVER_ERROR:-unknown})" over_up
    echo "sway over: mean error outside the clock $OVER_ERROR"
    cp "$WORK/up.png" "$WORK/over-up-$how.png"
    if [ "$how" = TERM ]; then
        signal_kuvelo TERM
        ended_within 30 || fail "SIGTERM did not end the program"
    else
        close_kuvelo_window
        ended_within 30 || fail "closing the window did not end the program"
    fi
    wait "$KUVELO_PID" || fail "the program ended with $?"
    wait_for 10 "the output as it was after the $how" screen_is "$WORK/before.png"
    wait_for 10 "swaybg as it was after the $how" swaybg_as_before
done
echo "sway_over_test: 1 passed, 0 failed"
