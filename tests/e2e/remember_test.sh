#!/usr/bin/env bash
# The real program under Xvfb and Openbox, started twice: the clock-alone
# window comes back where it was closed, and start at login writes an entry
# that starts this program and goes again when chosen once more; a place
# beyond a smaller screen is brought into view.
source "$(dirname "$0")/lib.sh"

make_program_dir
export XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home"
mkdir -p "$HOME"
ENTRY="$XDG_CONFIG_HOME/autostart/kuvelo.desktop"
printf '[Default]\r\nSectName=Default\r\nClockMode=1\r\n' >"$PROGRAM_DIR/Env.ini"
start_x 1024x768x24

# The window, once the first tick has arranged the clock alone (the default
# picture is 128 wide); it is re-created then, so it is looked up each time.
clock_alone() {
    local w
    w=$(kuvelo_window)
    [ -n "$w" ] && timeout 5 xwininfo -id "$w" | grep -q 'Width: 128$'
}
clock_alone_at() { clock_alone && window_at "$(kuvelo_window)" "$1"; }

start_kuvelo "2026-12-22 10:08:10"
wait_for 15 "the Kuvelo window" kuvelo_window
wait_for 15 "the clock alone" clock_alone
move_kuvelo_window 300 200
window=$(kuvelo_window)

choose_menu_item "$window" 6  # 設定 → ログイン時に起動
wait_for 5 "the autostart entry" test -f "$ENTRY"
desktop-file-validate "$ENTRY" || fail "the autostart entry is no valid desktop entry"
grep -qx "Exec=\"$PROGRAM_DIR/kuvelo\"" "$ENTRY" || fail "the entry does not start this program: $(grep Exec "$ENTRY")"

close_with_alt_f4
grep -q $'^WindowLeft=' "$PROGRAM_DIR/Env.ini" || fail "no window place stored: $(cat "$PROGRAM_DIR/Env.ini")"

start_kuvelo "2026-12-22 10:09:10"
wait_for 15 "the Kuvelo window again" kuvelo_window
wait_for 15 "the clock alone at its old place" clock_alone_at "$MOVED_TO"
window=$(kuvelo_window)

# Chosen again, the item that showed the entry set removes it.
choose_menu_item "$window" 6
wait_for 5 "the autostart entry to go" bash -c "! test -e '$ENTRY'"

close_with_alt_f4

# A place beyond a smaller screen, as after a monitor was unplugged: the
# clock comes up wholly inside the screen there is.
sed -i -e 's/^WindowLeft=.*/WindowLeft=900\r/' -e 's/^WindowTop=.*/WindowTop=700\r/' "$PROGRAM_DIR/Env.ini"
start_x 640x480x24
inside_screen() {
    clock_alone || return 1
    timeout 5 xwininfo -id "$(kuvelo_window)" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
        END {exit !(x >= 0 && y >= 0 && x + w <= 640 && y + h <= 480)}'
}
start_kuvelo "2026-12-22 10:10:10"
wait_for 15 "the clock alone inside the smaller screen" inside_screen
close_with_alt_f4
echo "remember_test: 1 passed, 0 failed"
