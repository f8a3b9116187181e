# A real headless sway for the end-to-end tests, with grim for the screen,
# and the pieces both sway tests look through. sway refuses to run as root,
# so as root sway, grim, swaymsg and Kuvelo run as the user nobody.
# Source after lib.sh and make_program_dir.

unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP SWAYSOCK
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$WORK"
    give_to_nobody "$PROGRAM_DIR" "$HOME" "$XDG_RUNTIME_DIR"
    AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# The swaybgs Kuvelo starts inherit its fake clock, and Kuvelo ends them
# with a signal: libfaketime leaves their files in /dev/shm, under ids the
# test never held. Those of processes that are gone and new since the test
# began, as the test's user, go with the test.
SHM_AT_START=$(ls -A /dev/shm 2>/dev/null | sort)
forget_swaybgs_fake_clocks() {
    local name pid user
    user=$([ ${#AS[@]} -gt 0 ] && echo nobody || id -un)
    for name in $(comm -13 <(echo "$SHM_AT_START") <(ls -A /dev/shm 2>/dev/null | grep '^faketime_shm_' | sort)); do
        pid=${name##*_}
        [ -d "/proc/$pid" ] || [ "$(stat -c %U "/dev/shm/$name" 2>/dev/null)" != "$user" ] || forget_fake_clock "$pid"
    done
}
CLEANUP_MORE=forget_swaybgs_fake_clocks

# Starts sway on one 800 × 600 output with the configuration lines given;
# SWAY_SOCKET names its IPC socket, WAYLAND_DISPLAY its display.
start_sway() {
    printf 'xwayland disable\n%s\noutput HEADLESS-1 resolution 800x600\n' "$1" >"$WORK/sway.conf"
    chmod 644 "$WORK/sway.conf"
    (cd "$HOME" && exec "${AS[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$WORK/sway.conf") >"$WORK/sway.log" 2>&1 &
    SWAY_PID=$!
    PIDS+=($SWAY_PID)
    wait_for 10 "sway" sway_socket
    SWAY_SOCKET=$(sway_socket)
    export WAYLAND_DISPLAY=wayland-1
    wait_for 10 "sway's Wayland socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
}
sway_socket() { compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock"; }
# Whether this sway is 1.10 or later: it shows a bare output black, not grey,
# and runs a swaybg of its own even where the configuration sets no background.
sway_1_10() {
    local version
    version=$(sway --version | grep -o '[0-9][0-9]*\.[0-9][0-9]*' | head -n 1)
    [ "${version%%.*}" -gt 1 ] || [ "${version#*.}" -ge 10 ]
}
swaymsg_as_user() { "${AS[@]}" swaymsg -s "$SWAY_SOCKET" "$@"; }
# Closes Kuvelo's window as a user closes a window on sway; sway refuses
# while no window of that app_id is mapped yet, so it is asked until it takes.
close_kuvelo_window() { wait_for 15 "Kuvelo's window to take the close" swaymsg_as_user '[app_id="io.github.kuvelo.Kuvelo"] kill'; }

screen() { "${AS[@]}" grim "$XDG_RUNTIME_DIR/shot.png" && cp "$XDG_RUNTIME_DIR/shot.png" "$1"; }
screen_is() { screen "$WORK/now.png" && [ "$(/usr/bin/compare -metric AE "$WORK/now.png" "$1" null: 2>&1)" = 0 ]; }
corner_is() { screen "$WORK/now.png" && [ "$(pixel "$WORK/now.png" 5 5)" = "$1" ]; }
# The window covers the output on sway: it goes to a workspace of its own, as
# a user would move it, and the desktop is looked at on the empty one.
window_away() { swaymsg_as_user '[app_id="io.github.kuvelo.Kuvelo"] move container to workspace 2' >/dev/null 2>&1 || true; }
desktop_is() { window_away; screen_is "$1"; }
clock_at_centre() {
    window_away
    screen "$WORK/up.png" || return 1
    /usr/bin/convert "$WORK/up.png" -crop 128x128+336+236 +repage "$WORK/centre.png"
    [ "$(/usr/bin/compare -metric AE "$WORK/centre.png" "$PROGRAM_DIR/Kuvelo.bmp" null: 2>&1)" = 0 ]
}

# Each start a minute after the one before, so that no file of an earlier
# start (its lock) seems to come from the future. Lines after the mode go
# into Env.ini as given; a third argument is the second of the minute the
# start's clock begins at (20 unless given).
STARTS=0
start_kuvelo_here() {
    STARTS=$((STARTS + 1))
    forget_ended_fake_clocks
    printf '[Default]\r\nClockMode=%s\r\n%s' "$1" "${2:-}" >"$PROGRAM_DIR/Env.ini"
    [ ${#AS[@]} -eq 0 ] || chown 65534:65534 "$PROGRAM_DIR/Env.ini"
    (cd "$PROGRAM_DIR" && at_fake_time "2026-12-22 10:1$STARTS:${3:-20}" ./kuvelo) >>"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
}

# A second start while the clock is up gives way having touched nothing: it
# ends with 0 at once, and the clock on the screen, "Kuvelo.restore", the
# clock's hidden copies and what Kuvelo keeps running stay as they were.
# RUNNING prints what Kuvelo keeps running (its swaybgs), if anything.
second_start_changes_nothing() {
    local running=${1:-true} record copies before_running second status=0
    # The first tick's write makes the second copy, and its install may start
    # a swaybg and note it in the record: after both, all stays for the minute.
    wait_for 20 "the first tick's copy" test -e "$PROGRAM_DIR/.Kuvelo-0.bmp" -a -e "$PROGRAM_DIR/.Kuvelo-1.bmp"
    settled() { cat "$PROGRAM_DIR/Kuvelo.restore" 2>/dev/null; $running; }
    wait_for 20 "the first tick's install to settle" stands_still settled
    record=$(cat "$PROGRAM_DIR/Kuvelo.restore" 2>/dev/null || echo none)
    [ "$record" != none ] || fail "no crash record while the clock is up"
    copies=$(cd "$PROGRAM_DIR" && for f in .Kuvelo-*.bmp; do [ -e "$f" ] && md5sum "$f"; done)
    before_running=$($running)
    (cd "$PROGRAM_DIR" && exec "${AS[@]}" ./kuvelo) >"$WORK/second.log" 2>&1 &
    second=$!
    PIDS+=($second)
    wait_for 20 "the second start to end" eval "! kill -0 $second 2>/dev/null"
    wait "$second" || status=$?
    [ "$status" = 0 ] || fail "the second start ended with $status: $(cat "$WORK/second.log")"
    [ "$(cat "$PROGRAM_DIR/Kuvelo.restore" 2>/dev/null || echo none)" = "$record" ] ||
        fail "the second start changed the crash record"
    [ "$(cd "$PROGRAM_DIR" && for f in .Kuvelo-*.bmp; do [ -e "$f" ] && md5sum "$f"; done)" = "$copies" ] ||
        fail "the second start changed the clock's hidden copies"
    [ "$($running)" = "$before_running" ] || fail "the second start changed what runs: $before_running, now $($running)"
    running "$KUVELO_PID" || fail "the first instance ended"
    clock_at_centre || fail "the clock left the desktop at the second start"
}
