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
echo "gnome_dconf_test: 1 passed, 0 failed"
