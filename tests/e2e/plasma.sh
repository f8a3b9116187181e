# A real Plasma 5 desktop for the end-to-end tests: plasmashell on the test's
# own Xvfb and bus with software rendering, its activity manager first.
# Sourced after lib.sh and real_desktop.sh.

DESKTOP=800x480+0+0  # above the panel, whose clock moves on

has_name() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        "string:$1" | grep -q true
}
plasma_script() {
    dbus-send --session --print-reply --dest=org.kde.plasmashell /PlasmaShell \
        org.kde.PlasmaShell.evaluateScript "string:$1" >/dev/null
}
corner_is() { capture_root "$WORK/corner.png"; [ "$(pixel "$WORK/corner.png" 5 5)" = "$1" ]; }

# An 800 × 600 screen with plasmashell drawing the desktop on it, after
# make_program_dir; APPLETSRC is its configuration of the desktops.
start_plasma() {
    APPLETSRC="$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc"
    start_x 800x600x24
    export XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 QT_QUICK_BACKEND=software
    /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd >"$WORK/activities.log" 2>&1 &
    PIDS+=($!)
    wait_for 20 "the activity manager" has_name org.kde.ActivityManager
    plasmashell --no-respawn >"$WORK/plasmashell.log" 2>&1 &
    PIDS+=($!)
    wait_for 40 "plasmashell" has_name org.kde.plasmashell
}
