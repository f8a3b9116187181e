#!/usr/bin/env bash
# The real program under Xvfb and Openbox, started twice: the clock-alone
# window comes back where it was closed, and start at login writes an entry
# that starts this program and goes again when chosen once more.
source "$(dirname "$0")/lib.sh"

make_program_dir
export XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home"
mkdir -p "$HOME"
ENTRY="$XDG_CONFIG_HOME/autostart/kuvelo.desktop"
printf '[Default]\r\nSectName=Default\r\nClockMode=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_x 1024x768x24

# The window's top-left corner on the screen.
window_place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x " " y}'
}
window_at() { [ "$(window_place "$1")" = "$2" ]; }

start_kuvelo "2026-12-22 10:08:10"
wait_for 15 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)
# The first tick arranges the clock alone (a re-created window).
sleep 2
window=$(kuvelo_window)
xdotool windowmove "$window" 300 200
wait_for 5 "the window to move" window_at "$window" "300 200"

choose_menu_item "$window" 5  # 設定 → ログイン時に起動
wait_for 5 "the autostart entry" test -f "$ENTRY"
desktop-file-validate "$ENTRY" || fail "the autostart entry is no valid desktop entry"
grep -qx "Exec=\"$PROGRAM_DIR/kuvelo\"" "$ENTRY" || fail "the entry does not start this program: $(grep Exec "$ENTRY")"

close_with_alt_f4
grep -q $'^WindowLeft=' "$PROGRAM_DIR/Env.ini" || fail "no window place stored: $(cat "$PROGRAM_DIR/Env.ini")"

start_kuvelo "2026-12-22 10:09:10"
wait_for 15 "the Kuvelo window again" kuvelo_window
sleep 2
window=$(kuvelo_window)
wait_for 5 "the window at its old place" window_at "$window" "300 200"

# Chosen again, the item that showed the entry set removes it.
choose_menu_item "$window" 5
wait_for 5 "the autostart entry to go" bash -c "! test -e '$ENTRY'"

close_with_alt_f4
echo "remember_test: 1 passed, 0 failed"
