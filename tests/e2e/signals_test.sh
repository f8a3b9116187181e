#!/usr/bin/env bash
# The user's wallpaper survives the end of Kuvelo however it comes: SIGTERM
# and SIGHUP put it back at once, SIGKILL as soon as the next run starts.
source "$(dirname "$0")/lib.sh"

make_program_dir
start_x 640x480x24
pixmap_before=$(root_pixmap)
# SIGTERM (a shutdown) and SIGHUP (a closing session) while the clock is on
# the desktop: the close steps run and the program ends with 0.
for signal in TERM HUP; do
    printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:08:20"
    # The first start as a new user builds its font cache: slow on a busy machine.
    wait_for 40 "the clock on the desktop" root_shows_clock
    [ -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "no crash record while the clock is on the desktop"
    signal_kuvelo $signal
    ended_within 30 || fail "SIG$signal did not end the program"
    wait "$KUVELO_PID" || fail "SIG$signal ended the program with $?"
    root_pixmap_is "$pixmap_before" || fail "SIG$signal left the root pixmap at $(root_pixmap)"
    [ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed after SIG$signal"
    grep -q "^ClockMode=2" "$PROGRAM_DIR/Env.ini" || fail "Env.ini was not written after SIG$signal"
done

# A theme picture that does not load shows its box during the start. There,
# `kuvelo --show` is answered at once (and raises the box), and each of
# SIGTERM, SIGINT and SIGHUP ends the program within two seconds with 0, the
# box closed and the settings kept.
printf 'no bitmap' >"$PROGRAM_DIR/bad.bmp"
for signal in TERM INT HUP; do
    printf '[Default]\r\nClockMode=0\r\nPicPath=%s/\r\nPaName=bad.bmp\r\n' "$PROGRAM_DIR" >"$PROGRAM_DIR/Env.ini"
    start_kuvelo "2026-12-22 10:08:20"
    wait_for 40 "the start's error box" boxes_are 1
    started=$SECONDS
    (cd "$PROGRAM_DIR" && exec timeout "$(machine_deadline 5)" ./kuvelo --show) ||
        fail "--show during the start's box ended with $?"
    [ $((SECONDS - started)) -le "$(machine_deadline 2)" ] || fail "--show took $((SECONDS - started)) s during the start's box"
    signal_kuvelo $signal
    ended_within 2 || fail "SIG$signal did not end the program during the start's box"
    wait "$KUVELO_PID" || fail "SIG$signal during the start's box ended the program with $?"
    grep -q "^PaName=bad.bmp" "$PROGRAM_DIR/Env.ini" || fail "the settings were lost after SIG$signal: $(cat "$PROGRAM_DIR/Env.ini")"
done

# SIGKILL: the clock stays behind, and the next start knows it for its own.
printf '[Default]\r\nClockMode=2\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the clock on the desktop" root_shows_clock
signal_kuvelo KILL
wait "$KUVELO_PID" 2>/dev/null || true
[ "$(root_pixmap)" != "$pixmap_before" ] || fail "the killed clock is not on the desktop"
[ -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "no crash record after SIGKILL"

printf '[Default]\r\nClockMode=0\r\n' >"$PROGRAM_DIR/Env.ini"
start_kuvelo "2026-12-22 10:08:20"
wait_for 15 "the Kuvelo window" kuvelo_window
# The dead run's clock goes at once, not when this run closes.
wait_for 10 "the user's pixmap back while the next run is up" root_pixmap_is "$pixmap_before"
wait_for 15 "the first tick's setup layout" setup_layout_shown
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"
root_pixmap_is "$pixmap_before" || fail "after the crash the root pixmap is $(root_pixmap), not $pixmap_before"
[ ! -e "$PROGRAM_DIR/Kuvelo.restore" ] || fail "the crash record stayed"
echo "signals_test: 1 passed, 0 failed"
