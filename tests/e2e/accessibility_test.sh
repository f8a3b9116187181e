#!/usr/bin/env bash
# What a screen reader finds through AT-SPI, and the keyboard alone, on the
# real program under Xvfb and Openbox: every control of the setup window, the
# test mode, the clock alone, the schedule page, the About box and an error
# box has a name of its own and every spin box its value; the clock's image
# is named by the time it shows and changes with it; the menus open by F10,
# a key brings the setup controls back from the clock alone, the pivots move
# by the arrow keys, and the focus lands on a control after each change.
source "$(dirname "$0")/lib.sh"

needs_accessibility

make_program_dir
start_x

start_accessibility_bus
start_kuvelo "2026-12-22 03:00:02"
wait_for 15 "the first tick's setup layout" setup_layout_shown
window=$(kuvelo_window)

# Fails with what the walk found.
tree_sound() {
    local title=$1 what=$2 problems
    succeeds_within 5 tree check "$title" && return 0
    problems=$(tree check "$title" 2>&1) || true
    fail "$what: $problems"
}
# image_named PATTERN: the clock's image has a name that matches.
image_named() { [[ "$(tree image Kuvelo)" == $1 ]]; }
# The real time the clock shows: 3:00, or 3:01 on a machine so busy that the
# test outlasts the minute.
REAL='3時0[01]分'

# The focused control's role and name; the name may be a pattern (a combo box
# is named by its text, as Qt names one on Linux).
focused_is() { [[ "$(tree focused "$1")" == $2 ]]; }
# wait_focus WHAT TITLE PATTERN: fails with where the focus is instead.
wait_focus() {
    succeeds_within 5 focused_is "$2" "$3" || fail "timed out waiting for $1: the focus is on '$(tree focused "$2")'"
}
# The window has the keyboard: a key reaches it.
keyboard_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
key() { xdotool key --clearmodifiers "$@"; }

wait_for 10 "the window in the accessible tree" tree image Kuvelo
tree_sound Kuvelo "the setup window"
wait_for 5 "the clock's image named by the time" image_named "$REAL"

# The menus by F10; the clock alone by 設定 → 通常時計.
xdotool windowactivate --sync "$window" 2>/dev/null || true
wait_for 5 "the window to take the keyboard" keyboard_on "$window"
wait_focus "the focus at start on the theme" Kuvelo "combo-box '*'"
before=$(kuvelo_windows)
key F10
wait_for 5 "F10 to open the menu" more_windows_than "$before"
key Return
alone_shown() { timeout 5 xwininfo -id "$(kuvelo_window)" | grep -q 'Width: 128$'; }
wait_for 10 "the clock alone" alone_shown
window=$(kuvelo_window)
tree_sound Kuvelo "the clock alone"
wait_focus "the focus on the clock alone" Kuvelo "image '$REAL'"
wait_for 5 "the clock alone to keep the keyboard" keyboard_on "$window"
[ -n "$(tree describe Kuvelo image "$(tree image Kuvelo)")" ] || fail "the clock alone does not say how to go back"

# Return on the clock alone brings the setup controls back, with the keyboard.
key Return
wait_for 10 "Return to bring the setup controls back" setup_layout_shown
window=$(kuvelo_window)
wait_for 5 "the setup window to keep the keyboard" keyboard_on "$window"
wait_focus "the focus back on the theme" Kuvelo "combo-box '*'"
# And the menu key does it too.
key F10 Return
wait_for 10 "the clock alone again" alone_shown
window=$(kuvelo_window)
wait_for 5 "the clock alone to keep the keyboard" keyboard_on "$window"
key Menu
wait_for 10 "the menu key to bring the setup controls back" setup_layout_shown
window=$(kuvelo_window)
wait_for 5 "the setup window to keep the keyboard" keyboard_on "$window"

# The test mode by the keyboard: from the theme box past 作成, 削除 and the
# two pivot boxes to テスト.
wait_focus "the focus on the theme" Kuvelo "combo-box '*'"
key Tab Tab Tab Tab Tab
wait_focus "the focus on the test box" Kuvelo "check-box 'テスト'"
key space
wait_for 5 "the test mode's time in the image" image_named "12時00分"
tree_sound Kuvelo "the test mode"
[ "$(tree value Kuvelo 'テストの時')" = 12 ] || fail "the test hour reads $(tree value Kuvelo 'テストの時')"
tree step Kuvelo 'テストの分' up || fail "the test minute has no increase action"
wait_for 5 "the increase action to step the minute" image_named "12時01分"
tree step Kuvelo 'テストの分' down || fail "the test minute has no decrease action"
wait_for 5 "the decrease action to step the minute back" image_named "12時00分"
key space  # the real time again
wait_for 5 "the real time in the image" image_named "$REAL"

# The pivots by the arrow keys: Tab onto the picture, one step right and ten down.
key Tab
on_picture() { tree focused Kuvelo | grep -q '^image'; }
wait_for 5 "the focus on the picture" on_picture
pivots() { tree describe Kuvelo image "$(tree image Kuvelo)" | grep -o '短針中心 ([0-9]*, [0-9]*)、長針中心 ([0-9]*, [0-9]*)'; }
start=$(pivots) || fail "the picture does not say where its pivots are"
read -r hx hy mx my <<<"$(echo "$start" | grep -o '[0-9]*' | tr '\n' ' ')"
key Right shift+Down
moved() { [ "$(pivots)" = "短針中心 ($((hx + 1)), $((hy + 10)))、長針中心 ($((mx + 1)), $((my + 10)))" ]; }
wait_for 5 "the pivots to move by the keys from $start" moved

# The schedule page by 設定 → スペシャル, and 取り消し by the keyboard.
key F10 Down Down Return
wait_focus "the schedule page with the focus on it" Kuvelo "push-button 'スペシャル設定を適用'"
tree_sound Kuvelo "the schedule page"
key Tab space
wait_focus "the focus back after 取り消し" Kuvelo "combo-box '*'"

# The About box by ヘルプ (Alt+H) → バージョン情報.
key alt+h Down Return
about_shown() { tree check 'バージョン情報' >/dev/null 2>&1; [ $? -ne 2 ]; }
wait_for 5 "the About box in the tree" about_shown
tree_sound 'バージョン情報' "the About box"
key Return
wait_for 5 "the About box to close" bash -c "! xdotool search --onlyvisible --name 'バージョン情報' | grep -q ."
wait_for 5 "the window to take the keyboard back" keyboard_on "$window"

# An error box: 削除 on the theme Default says why it is not deleted.
key Tab Tab
wait_focus "the focus on 削除" Kuvelo "push-button 'テーマを削除'"
key space
box_shown() { [ "$(tree count Kuvelo)" = 2 ]; }
wait_for 5 "the error box" box_shown
box_has_keyboard() { local f; f=$(xdotool getwindowfocus) && [ "$f" != "$window" ]; }
wait_for 5 "the error box to take the keyboard" box_has_keyboard
tree_sound Kuvelo "the error box over the window"
key Return
box_gone() { [ "$(tree count Kuvelo)" = 1 ]; }
wait_for 5 "the error box to close" box_gone
wait_for 5 "the window to take the keyboard back" keyboard_on "$window"

choose_menu_item "$window" 7  # 設定 → 終了
ended_within 10 || fail "終了 did not end the program"
wait "$KUVELO_PID" || fail "the program ended with $?"

# Qt's own arguments reach Qt and start the clock: a high-contrast style
# sheet, right to left.
printf 'QWidget { background: #000000; color: #ffff00; }\n' >"$WORK/contrast.qss"
(cd "$PROGRAM_DIR" && at_fake_time "2026-12-22 03:00:02" ./kuvelo -stylesheet "$WORK/contrast.qss" -reverse) \
    >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
wait_for 15 "the clock started with Qt's own arguments" setup_layout_shown
window=$(kuvelo_window)
black_beside_the_picture() {
    capture_window "$window" "$WORK/contrast.png"
    [ "$(pixel "$WORK/contrast.png" 450 380)" = "0,0,0" ]
}
wait_for 5 "the style sheet's black beside the picture" black_beside_the_picture
signal_kuvelo TERM  # its menu bar stands mirrored, where choose_menu_item does not look
ended_within 10 || fail "the program started with Qt's arguments did not end"
echo "accessibility_test: passed"
