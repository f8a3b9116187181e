#!/usr/bin/env bash
# Where the window goes: with no display server Kuvelo says so and ends with 1;
# beside a Wayland compositor it takes the X server when there is one
# (Xwayland), and starts on Wayland when there is none.
source "$(dirname "$0")/lib.sh"

make_program_dir
message="Kuvelo needs a graphical session: DISPLAY or WAYLAND_DISPLAY is not set or not reachable"

# run_without_session NAME ENV...: Kuvelo must end at once with the message alone.
run_without_session() {
    local name=$1 rc=0
    shift
    (cd "$PROGRAM_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" timeout "$(machine_deadline 20)" ./kuvelo) \
        >"$WORK/out.txt" 2>"$WORK/err.txt" || rc=$?
    [ "$rc" = 1 ] || fail "$name: exit status $rc, not 1 ($(cat "$WORK/err.txt"))"
    [ "$(cat "$WORK/err.txt")" = "$message" ] || fail "$name: stderr was: $(cat "$WORK/err.txt")"
    [ ! -s "$WORK/out.txt" ] || fail "$name: wrote to stdout"
}
run_without_session "nothing set"
# A display nobody serves: its socket is a file that no server listens on.
mkdir -p "$WORK/dead"
: >"$WORK/dead/wayland-9"
run_without_session "dead displays" DISPLAY="unix:$WORK/dead/x" WAYLAND_DISPLAY="$WORK/dead/wayland-9"
[ ! -e "$PROGRAM_DIR/Env.ini" ] || fail "a start without a session wrote Env.ini"

# sway, headless, with a runtime folder of its own; it refuses root, so root
# runs it as nobody.
start_sway() {
    SWAY_RUN="$WORK/sway-run"
    mkdir -p "$SWAY_RUN" "$WORK/sway-home"
    printf 'xwayland disable\n' >"$WORK/sway.config"
    local as_user=()
    if [ "$(id -u)" = 0 ]; then
        chmod 755 "$WORK"
        chmod 644 "$WORK/sway.config"
        chown 65534:65534 "$SWAY_RUN" "$WORK/sway-home"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    chmod 700 "$SWAY_RUN"
    "${as_user[@]}" env -i HOME="$WORK/sway-home" XDG_RUNTIME_DIR="$SWAY_RUN" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman PATH=/usr/bin:/bin \
        sway -c "$WORK/sway.config" >"$WORK/sway.log" 2>&1 &
    PIDS+=($!)
    wait_for 10 "sway" bash -c "ls '$SWAY_RUN'/sway-ipc.*.sock && ls '$SWAY_RUN'/wayland-*.lock"
    SWAY_SOCK=$(ls "$SWAY_RUN"/sway-ipc.*.sock)
    local lock
    lock=$(ls "$SWAY_RUN"/wayland-*.lock | head -n 1)
    SWAY_WAYLAND=${lock%.lock}
    wait_for 10 "sway's Wayland socket" test -S "$SWAY_WAYLAND"
}
on_sway() { swaymsg -s "$SWAY_SOCK" -t get_tree | grep -q '"app_id": "io.github.kuvelo.Kuvelo"'; }

start_session_kuvelo() {
    (cd "$PROGRAM_DIR" && exec env "$@" ./kuvelo) >"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
}

stop_session_kuvelo() {
    signal_kuvelo TERM
    ended_within 20 || fail "SIGTERM did not end the program"
    wait "$KUVELO_PID" || fail "the program ended with $?"
}

start_sway
start_x 640x480x24

# Xwayland: both set, a Wayland session, yet the window is an X11 one.
start_session_kuvelo WAYLAND_DISPLAY="$SWAY_WAYLAND" XDG_SESSION_TYPE=wayland
wait_for 15 "the Kuvelo window on the X server" kuvelo_window
on_sway && fail "with an X server there the window went to Wayland"
stop_session_kuvelo

# Wayland alone: the window is sway's.
start_session_kuvelo -u DISPLAY WAYLAND_DISPLAY="$SWAY_WAYLAND" XDG_SESSION_TYPE=wayland
wait_for 15 "the Kuvelo window on sway" on_sway
stop_session_kuvelo

# The user's own choice stands.
start_session_kuvelo WAYLAND_DISPLAY="$SWAY_WAYLAND" QT_QPA_PLATFORM=wayland
wait_for 15 "the Kuvelo window on sway" on_sway
stop_session_kuvelo
echo "session_test: 5 passed, 0 failed"
