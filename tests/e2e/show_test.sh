#!/usr/bin/env bash
# `kuvelo --show`, the way back from the wallpaper where no taskbar offers
# one: with no clock running it starts one; with the clock on the desktop it
# brings the minimised window back exactly as a taskbar's restore does, with
# a dialog of it; only the clock's own user can ask.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 800x600x24
printf '[Default]\r\nSectName=Default\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"

show() {  # asks the running clock; fails unless it answers at once
    (cd "$PROGRAM_DIR" && exec timeout 20 ./kuvelo --show) >"$WORK/show.log" 2>&1 ||
        { cat "$WORK/show.log" >&2; fail "kuvelo --show ended with $?"; }
    [ ! -s "$WORK/show.log" ] || { cat "$WORK/show.log" >&2; fail "kuvelo --show said something"; }
}

# The window that the window manager manages (Qt keeps a hidden leader of the same name).
main_window() {
    local w
    for w in $(xdotool search --name '^Kuvelo$'); do
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state' && { echo "$w"; return 0; }
    done
    return 1
}
wm_state() { xprop -id "$1" WM_STATE | awk '/window state/ {print $3}'; }
is_state() { [ "$(wm_state "$1")" = "$2" ]; }
# What a user sees of the window: its state, the window manager's flags for
# it, its place and size, whether it has the focus, and the desktop behind it.
seen() {
    local active
    active=$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')
    echo "state=$(wm_state "$1") net=$(xprop -id "$1" _NET_WM_STATE | cut -d= -f2)" \
        "$(xwininfo -id "$1" | awk '/Map State/ {print $3} /-geometry/ {print $2}' | tr '\n' ' ')" \
        "active=$([ "$((active))" = "$(($1))" ] && echo yes || echo no) root=$(root_pixmap)"
}

# No clock runs: --show starts one, and the window is shown, as asked, though
# its settings start it on the desktop: restored as by a taskbar, its clock
# off the desktop.
(cd "$PROGRAM_DIR" && at_fake_time "2026-12-22 10:08:05" ./kuvelo --show) \
    >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
shown_window() { local w; w=$(main_window) && is_state "$w" Normal && echo "$w"; }
# The window is made anew for its arrangement: the one that stands.
shown_and_still() { shown_window >/dev/null && stands_still shown_window; }
wait_for 15 "the shown window" shown_and_still
window=$(shown_window) || fail "the window is not shown: $(main_window) $(wm_state "$(main_window)")"
! root_shows_clock || fail "the clock is on the desktop under the shown window"
socket="$XDG_RUNTIME_DIR/kuvelo.show"
[ -S "$socket" ] || fail "no socket $socket"
[ "$(stat -c %a "$socket")" = 700 ] || [ "$(stat -c %a "$socket")" = 600 ] ||
    fail "the socket is open to others: $(stat -c %a "$socket")"

# The reference: a taskbar's restore (_NET_ACTIVE_WINDOW from a pager) of the
# clock on the desktop.
choose_menu_item "$window" 2  # 設定 → Kuvelo
wait_for 10 "the window minimised" is_state "$window" Iconic
wait_for 10 "the clock on the root window" root_shows_clock
xdotool windowactivate "$window" 2>/dev/null || true
wait_for 10 "the taskbar's restore" is_state "$window" Normal
wait_for 10 "the window manager to settle the restored window" stands_still seen "$window"
by_taskbar=$(seen "$window")
capture_window "$window" "$WORK/by-taskbar.png"

# Back onto the desktop from the menu, then --show.
choose_menu_item "$window" 2  # 設定 → Kuvelo
wait_for 10 "the window minimised again" is_state "$window" Iconic
wait_for 10 "the clock on the root window again" root_shows_clock
show
wait_for 10 "the restore by --show" is_state "$window" Normal
settled() { [ "$(seen "$window")" = "$by_taskbar" ]; }
wait_for 10 "the window as a taskbar's restore leaves it ($by_taskbar; now $(seen "$window"))" settled
capture_window "$window" "$WORK/by-show.png"
# The text cursor may blink in one and not the other: a caret's worth of pixels.
differ=$(/usr/bin/compare -metric AE "$WORK/by-taskbar.png" "$WORK/by-show.png" null: 2>&1) || true
[ "$differ" -le 40 ] 2>/dev/null || fail "the window shows otherwise than after a taskbar's restore ($differ pixels)"

# A window already in front stays as it is.
show
settled || fail "--show changed a window in front: $(seen "$window")"

# With the About box open and both minimised, both come back, the box above.
before=$(kuvelo_windows)
xdotool mousemove --window "$window" 80 10 click 1  # ヘルプ
wait_for 5 "the help menu to open" more_windows_than "$before"
xdotool key Down Down Return  # バージョン情報
about_window() { xdotool search --onlyvisible --name '^バージョン情報$' | head -n 1; }
wait_for 10 "the About box" about_window
about=$(about_window)
xdotool windowminimize "$about" 2>/dev/null || true
xdotool windowminimize "$window" 2>/dev/null || true
wait_for 10 "the About box minimised" is_state "$about" Iconic
wait_for 10 "the window minimised" is_state "$window" Iconic
show
wait_for 10 "the window back" is_state "$window" Normal
wait_for 10 "the About box back" is_state "$about" Normal
above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | cut -d'#' -f2 | tr ',' '\n' | while read -r w; do echo $((w)); done)
    [ "$(grep -n -x "$((about))" <<<"$order" | cut -d: -f1)" -gt "$(grep -n -x "$((window))" <<<"$order" | cut -d: -f1)" ]
}
wait_for 10 "the About box above the window" above
activate "$about"
xdotool key Return
wait_for 10 "the About box to close" bash -c "! xdotool search --onlyvisible --name '^バージョン情報\$' | grep -q ."

# Another user who reaches the socket (here made open to all, in a runtime
# folder that user may take for theirs) is refused, by the clock and by
# their own --show, which tells them.
if [ "$(id -u)" -eq 0 ]; then
    choose_menu_item "$window" 2  # 設定 → Kuvelo
    wait_for 10 "the window minimised for the stranger" is_state "$window" Iconic
    chmod 755 "$WORK"
    chown 65534:65534 "$XDG_RUNTIME_DIR"
    chmod 777 "$socket"
    stranger=(setpriv --reuid=65534 --regid=65534 --clear-groups env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR")
    answer=$(cd "$WORK" && timeout 20 "${stranger[@]}" python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(10)
s.connect(sys.argv[1])
try:
    s.sendall(b"show\n")
    print(repr(s.recv(64)) or "closed")
except (ConnectionResetError, BrokenPipeError):
    print("refused")' "$socket") || fail "the stranger could not reach the socket at all"
    [ "$answer" = refused ] || [ "$answer" = "b''" ] || fail "the clock answered another user: $answer"
    if (cd "$WORK" && timeout 20 "${stranger[@]}" "$PROGRAM_DIR/kuvelo" --show) >"$WORK/stranger.log" 2>&1; then
        fail "another user's --show was answered"
    fi
    grep -q "did not answer" "$WORK/stranger.log" || { cat "$WORK/stranger.log" >&2; fail "the stranger was not told"; }
    is_state "$window" Iconic || fail "another user's --show brought the window back"
    chown 0:0 "$XDG_RUNTIME_DIR"
fi

# A plain second start still gives way quietly and shows nothing.
(cd "$PROGRAM_DIR" && timeout 20 ./kuvelo) >"$WORK/second.log" 2>&1 || fail "the second start ended with $?"
[ ! -s "$WORK/second.log" ] || fail "the second start said: $(cat "$WORK/second.log")"

signal_kuvelo TERM
wait "$KUVELO_PID" || fail "the program ended with $?"
[ ! -e "$socket" ] || fail "the socket was left behind"
echo "show_test: 1 passed, 0 failed"
