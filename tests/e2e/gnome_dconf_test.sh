#!/usr/bin/env bash
# GNOME on a real dconf store: both wallpaper keys name the clock with the
# style 'centered' and a solid shading while it is up, even where the user's
# style is 'none' (no picture at all), and the store comes back byte for byte.
# gnome-shell 43 runs under Xvfb here but draws a centred picture on black and
# keeps a minimised window on screen, so MATE's caja is the desktop that draws
# the same GSettings code in mate_caja_test.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/real_desktop.sh"

make_program_dir
start_x 640x480x24
export XDG_CURRENT_DESKTOP=ubuntu:GNOME
start_dconf

gsettings set org.gnome.desktop.background picture-uri "file://$WORK/user's%20light.png"
gsettings set org.gnome.desktop.background picture-uri-dark "file://$WORK/user's%20dark.png"
gsettings set org.gnome.desktop.background picture-options none
gsettings set org.gnome.desktop.background primary-color '#336699'
desktop_store() { dconf dump /; }

key() { gsettings get org.gnome.desktop.background "$1"; }
clock_up() {
    local uri
    uri=$(key picture-uri)
    case $uri in *"/Kuvelo-a.bmp'" | *"/Kuvelo-b.bmp'") ;; *) return 1 ;; esac
    [ "$(key picture-uri-dark)" = "$uri" ] && [ "$(key picture-options)" = "'centered'" ] &&
        [ "$(key color-shading-type)" = "'solid'" ] && [ "$(key primary-color)" = "'#336699'" ]
}

clock_comes_and_goes
# color-shading-type was never set: it is reset, not written back.
! desktop_store | grep -q color-shading-type || fail "a key the user never set was written"

user_picks() { gsettings set org.gnome.desktop.background picture-uri "file://$WORK/picked.png"; }
user_pick_kept() {
    [ "$(key picture-uri)" = "'file://$WORK/picked.png'" ] &&
        [ "$(key picture-uri-dark)" = "\"file://$WORK/user's%20dark.png\"" ] &&
        [ "$(key picture-options)" = "'none'" ]
}
user_pick_comes_back

# A program folder whose name is no UTF-8 (Latin-1 "café"): the keys name it
# by its bytes, as a URI that leads to the clock.
latin1_dir="$WORK/caf"$'\xe9'
mkdir -p "$latin1_dir"
cp "$KUVELO_BIN" "$latin1_dir/kuvelo"
printf '[Default]\r\nClockMode=2\r\n' >"$latin1_dir/Env.ini"
desktop_store >"$WORK/store-before-latin1"
latin1_clock_up() {
    case $(key picture-uri) in
    "'file://$WORK/caf%E9/Kuvelo-a.bmp'") [ -e "$latin1_dir/Kuvelo-a.bmp" ] ;;
    "'file://$WORK/caf%E9/Kuvelo-b.bmp'") [ -e "$latin1_dir/Kuvelo-b.bmp" ] ;;
    *) return 1 ;;
    esac
}
PROGRAM_DIR=$latin1_dir start_kuvelo "2026-12-22 10:08:20"
wait_for 20 "the keys naming the clock in the Latin-1 folder" latin1_clock_up
signal_kuvelo TERM
ended_within 30 || fail "SIGTERM did not end the program"
wait "$KUVELO_PID" || fail "SIGTERM ended the program with $?"
wait_for 10 "the store back" store_is "$WORK/store-before-latin1"
echo "gnome_dconf_test: 1 passed, 0 failed"
