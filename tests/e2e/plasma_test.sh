#!/usr/bin/env bash
# Kuvelo on a real Plasma desktop (plasmashell on Xvfb with software
# rendering): the clock at its own size at the centre while it is up, and the
# user's wallpaper back, on the screen pixel for pixel and in Plasma's
# configuration byte for byte, after SIGTERM, after the window is closed, and
# after SIGKILL and the next start.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"
source "$(dirname "$0")/plasma.sh"

make_program_dir
start_plasma

# The user's own wallpaper: a picture, scaled to fit, on their own colour.
/usr/bin/convert -size 300x100 xc:'#208040' "$WORK/home/my picture.png"
wait_for 40 "the desktop" plasma_script "desktops()[0]"
plasma_script "var d = desktops()[0]; d.wallpaperPlugin = 'org.kde.image';
    d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];
    d.writeConfig('Image', 'file://$WORK/home/my picture.png'); d.writeConfig('FillMode', 1);
    d.writeConfig('Color', '#336699');"
wait_for 20 "the user's wallpaper" corner_is 51,102,153
wait_for 20 "Plasma to save its configuration" grep -q 'Color=#336699' "$APPLETSRC"
wait_for 20 "Plasma to finish writing its configuration" stands_still cat "$APPLETSRC"
keep_config_before
capture_root "$WORK/before.png"


printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 30 "the clock at the centre" root_shows_clock
cp "$WORK/root.png" "$WORK/clock-up.png"
[ "$(pixel "$WORK/clock-up.png" 5 5)" = 51,102,153 ] || fail "the clock is not on the user's colour"
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
wait_for 20 "the desktop back after SIGTERM" root_equals "$WORK/before.png" "$DESKTOP"
wait_for 20 "the configuration back after SIGTERM" config_back

# Closed as a user closes the window.
start_kuvelo "2026-12-22 10:08:20"
wait_for 30 "the clock at the centre" root_shows_clock
close_minimised
wait "$KUVELO_PID" || fail "the program ended with $?"
wait_for 20 "the desktop back after the close" root_equals "$WORK/before.png" "$DESKTOP"
wait_for 20 "the configuration back after the close" config_back

start_kuvelo "2026-12-22 10:08:20"
wait_for 30 "the clock at the centre" root_shows_clock
signal_kuvelo KILL
wait "$KUVELO_PID" 2>/dev/null || true
[ -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "no crash record after SIGKILL"
printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:10:20"  # later than the lock the killed one left
wait_for 15 "the Kuvelo window" kuvelo_window
# The dead run's clock goes at once, not when this run closes.
wait_for 20 "the configuration back while the next run is up" config_back
wait_for 15 "the first tick's setup layout" setup_layout_shown
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"
wait_for 20 "the desktop back after SIGKILL" root_equals "$WORK/before.png" "$DESKTOP"
wait_for 20 "the configuration back after SIGKILL" config_back
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed"

# plasmashell stopped across a minute: the window answers throughout and the
# close ends in time; the record stays, and the next start, once plasmashell
# goes on, gives the desktop back from it.
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:11:45"
wait_for 30 "the clock at the centre" root_shows_clock
answers_with_service_stopped "$PLASMA_PID" plasmashell
[ -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record went with a plasmashell that did not answer"
printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:13:20"
wait_for 30 "the configuration back at the next start" config_back
wait_for 15 "the first tick's setup layout" setup_layout_shown
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed once plasmashell answered"

# A record that cannot be put back (torn): the start says so in a box, leaves
# the desktop as the dead run left it, keeps the record aside and comes up.
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:14:20"
wait_for 30 "the clock at the centre" root_shows_clock
signal_kuvelo KILL
printf '{"plasma":6,"wallpa' >"$PROGRAM_DIR/Kuvelo.restore"
cp "$APPLETSRC" "$WORK/appletsrc-left"
printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:16:20"
wait_for 15 "the box about the record" boxes_are 1
grep -q 'Kuvelo.restore' "$WORK/kuvelo.log" || fail "the record's problem is not said on stderr"
[ "$(cat "$PROGRAM_DIR/Kuvelo.restore.bad")" = '{"plasma":6,"wallpa' ] || fail "the record is not kept aside"
cmp -s "$APPLETSRC" "$WORK/appletsrc-left" || fail "the start changed the desktop it could not give back"
answer_box
wait_for 15 "the first tick's setup layout" setup_layout_shown
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"
echo "plasma_test: 1 passed, 0 failed"
