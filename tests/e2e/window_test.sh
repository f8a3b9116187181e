#!/usr/bin/env bash
# The real program under Xvfb and Openbox: its window appears with the clock,
# a second start gives way, and "終了" ends it.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x
start_kuvelo "2026-12-22 03:00:10"

wait_for 15 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)

# The first tick comes a second after start and arranges the setup layout:
# the picture at 8,260 of the client, under the menu bar.
wait_for 15 "the first tick's setup layout" setup_layout_shown
window=$(kuvelo_window)
# At 3:00 the minute hand points up and the hour hand right from the pivot 64,64.
hands_at_three() {
    capture_window "$window" "$WORK/window.png"
    local height menu point
    height=$(/usr/bin/convert "$WORK/window.png" -format '%h' info:)
    menu=$((height - 395))
    for point in "64 30" "64 20" "94 64" "102 64"; do
        set -- $point
        [ "$(pixel "$WORK/window.png" $((8 + $1)) $((menu + 260 + $2)))" = "0,0,0" ] || return 1
    done
}
wait_for 5 "the hands at 3:00 in the window" hands_at_three

# A second start reads its settings and ends at once, leaving the first alone.
second_start=$SECONDS
(cd "$PROGRAM_DIR" && timeout "$(machine_deadline 10)" ./kuvelo) || fail "the second start did not end with 0"
[ $((SECONDS - second_start)) -le "$(machine_deadline 5)" ] || fail "the second start took too long"
windows=$(xdotool search --onlyvisible --name '^Kuvelo$' | wc -l)
[ "$windows" -eq 1 ] || fail "$windows windows after the second start"
running "$KUVELO_PID" || fail "the first instance ended"

# Every other window carries its own title alone, with nothing appended.
before=$(kuvelo_windows)
xdotool mousemove --window "$window" 80 10 click 1  # ヘルプ
wait_for 5 "the help menu to open" more_windows_than "$before"
xdotool key Down Down Return  # バージョン情報
about_shown() { xdotool search --onlyvisible --name 'バージョン情報' | grep -q .; }
wait_for 5 "the About box" about_shown
# The title a window manager shows is _NET_WM_NAME (WM_NAME never carries a suffix).
about=$(xdotool search --onlyvisible --name 'バージョン情報' | head -n 1)
title=$(xprop -id "$about" _NET_WM_NAME)
[ "$title" = '_NET_WM_NAME(UTF8_STRING) = "バージョン情報"' ] || fail "the About box is titled: $title"
xdotool key Return
wait_for 5 "the About box to close" bash -c "! xdotool search --onlyvisible --name 'バージョン情報' | grep -q ."

choose_menu_item "$window" 7  # 設定 → 終了

ended_within 10 || fail "終了 did not end the program"
wait "$KUVELO_PID" || fail "the program ended with $?"
echo "window_test: 1 passed, 0 failed"
