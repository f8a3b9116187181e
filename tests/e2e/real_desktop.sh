# Shared pieces of the tests on real desktops: the clock goes up on the
# desktop the test has started, and a close, SIGTERM, and SIGKILL followed by
# the next start each give back the desktop pixel for pixel and its settings
# store byte for byte. The test defines desktop_store (prints the whole store)
# and field_colour ("r,g,b": the plain field around the clock), or, where no
# desktop draws the store, clock_up (whether the store shows the clock).

# The clock at its own size at the centre of the screen, on the plain field.
clock_up() { clock_on_field; }

clock_on_field() {
    root_shows_clock || return 1
    local size w h
    size=$(/usr/bin/convert "$WORK/root.png" -format '%w %h' info:)
    w=${size% *} h=${size#* }
    # Just outside the clock on all four sides, and near the corners.
    local x y
    for x in $((w / 2 - 70)) $((w / 2 + 70)) $((w / 2)) 20; do
        for y in $((h / 2)) $((h / 2 - 70)) $((h / 2 + 70)) $((h - 20)); do
            [ "$x" = $((w / 2)) ] && [ "$y" = $((h / 2)) ] && continue
            [ "$(pixel "$WORK/root.png" "$x" "$y")" = "$field_colour" ] || return 1
        done
    done
}

store_is() { desktop_store | cmp -s - "$1"; }

# Closes the minimised window as a user does: brings it back, then Alt+F4.
close_minimised() {
    local window
    # The window itself, not Qt's leader window of the same name (it has no class).
    window=$(for w in $(xdotool search --classname '^kuvelo$'); do
        [ "$(xdotool getwindowname "$w")" = Kuvelo ] && echo "$w"
    done | head -n 1) || true  # the loop's status is its last test's; pipefail would end the test here
    [ -n "$window" ] || fail "no Kuvelo window"
    # Asked again while it has not come: a window manager under load may miss it.
    restored() {
        xdotool windowmap "$window" 2>/dev/null || true
        activate "$window"
        xdotool search --onlyvisible --name '^Kuvelo$' | grep -q .
    }
    wait_for 15 "the restored window" restored
    close_with_alt_f4
}

# end_kuvelo close|TERM: ends the clock on the desktop as a user closes its
# window, or as a logout does, and waits for it to end with 0.
end_kuvelo() {
    if [ "$1" = TERM ]; then
        signal_kuvelo TERM
        ended_within 30 || fail "SIGTERM did not end the program"
    else
        close_minimised
    fi
    wait "$KUVELO_PID" || fail "the program ended with $? after the $1"
}

clock_comes_and_goes() {
    local before_png="$WORK/desktop-before.png" before_store="$WORK/store-before"
    capture_root "$before_png"
    desktop_store >"$before_store"
    local how
    for how in close TERM KILL; do
        printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
        start_kuvelo "2026-12-22 10:08:20"
        wait_for 20 "the clock on the desktop before the $how" clock_up
        [ ! -e "$WORK/root.png" ] || cp "$WORK/root.png" "$WORK/with-clock-$how.png"
        case $how in
        close | TERM)
            end_kuvelo "$how"
            ;;
        KILL)
            signal_kuvelo KILL
            wait "$KUVELO_PID" 2>/dev/null || true
            ! store_is "$before_store" || fail "the killed clock is not in the store"
            # Killed in the middle of a minute's install, the desktop may still be loading it.
            wait_for 10 "the killed clock on the desktop" clock_up
            # A start in the setup window gives the dead clock back at once,
            # not only when it closes.
            printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
            start_kuvelo "2026-12-22 10:08:20"
            wait_for 15 "the Kuvelo window" kuvelo_window
            wait_for 10 "the store back while the next run is up" store_is "$before_store"
            [ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed after the dead clock went"
            wait_for 15 "the first tick's setup layout" setup_layout_shown
            close_with_alt_f4
            wait "$KUVELO_PID" || fail "the program ended with $?"
            ;;
        esac
        wait_for 10 "the store as it was after the $how" store_is "$before_store"
        # The desktop redraws in its own time: slow on a busy machine.
        wait_for 30 "the desktop as it was after the $how" root_equals "$before_png"
        [ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed after the $how"
    done
}

# The user picks a new wallpaper while the clock is up (user_picks, defined
# by the test); the next minute shows the clock again, and when the clock
# leaves, the user's new choice is what stays (user_pick_kept).
user_pick_comes_back() {
    printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
    # Enough of the minute left for the pick to come before the next one.
    start_kuvelo "2026-12-22 10:08:45"
    wait_for 10 "the clock on the desktop" clock_up
    # A start installs twice, the second a tenth of a second after the first
    # (under the other alternate name, which depends on what an earlier run
    # left): the pick comes after both, as a user's would, not in the middle
    # of the second one's read and write of the store.
    wait_for 20 "the start's installs to be done" stands_still desktop_store
    wait_for 10 "the clock on the desktop" clock_up
    cp "$PROGRAM_DIR/Kuvelo.bmp" "$WORK/before-pick.bmp"
    user_picks
    wait_for 25 "the next minute" bash -c "! cmp -s '$PROGRAM_DIR/Kuvelo.bmp' '$WORK/before-pick.bmp'"
    wait_for 10 "the clock back on the desktop" clock_up
    close_minimised
    wait "$KUVELO_PID" || fail "the program ended with $?"
    user_pick_kept || fail "the wallpaper picked while the clock was up did not stay"
}

# dconf's writer on the test's bus; GSettings writes made before it owns its
# name are lost.
start_dconf() {
    export GSETTINGS_BACKEND=dconf
    /usr/libexec/dconf-service >"$WORK/dconf.log" 2>&1 &
    DCONF_PID=$!
    PIDS+=($DCONF_PID)
    wait_for 10 "dconf-service" gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner ca.desrt.dconf
}

# Xfce's settings store on the test's bus, for xfdesktop to draw from.
start_xfconfd() {
    export XDG_CURRENT_DESKTOP=XFCE
    /usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd >"$WORK/xfconfd.log" 2>&1 &
    XFCONFD_PID=$!
    PIDS+=($XFCONFD_PID)
    wait_for 10 "xfconfd" gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetNameOwner org.xfce.Xfconf
}

# Every property of the desktop's channel with its type, as xfconfd serves it.
xfconf_store() {
    local property
    for property in $(xfconf-query -c xfce4-desktop -l | sort); do
        printf '%s %s\n' "$property" "$(gdbus call --session -d org.xfce.Xfconf -o /org/xfce/Xfconf \
            -m org.xfce.Xfconf.GetProperty xfce4-desktop "$property")"
    done
}

# The desktop's store stopped across a minute (SERVICE_PID, WHAT): the window
# answers throughout and the close ends in time; the crash record stays, and
# the next start, once the store goes on, gives the desktop back from it.
store_stopped_across_a_minute() {
    desktop_store >"$WORK/store-before-stop"
    printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:30:45"
    wait_for 20 "the clock on the desktop" clock_up
    wait_for 20 "the start's installs to be done" stands_still desktop_store
    answers_with_service_stopped "$1" "$2"
    [ -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record went with a store that did not answer"
    printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:32:20"
    wait_for 20 "the desktop back at the next start" store_is "$WORK/store-before-stop"
    signal_kuvelo TERM
    ended_within 30 || fail "SIGTERM did not end the program"
    wait "$KUVELO_PID" || fail "the program ended with $? after the store came back"
    [ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed once the store answered"
}
