# A real Plasma desktop for the end-to-end tests (Plasma 5 on Debian 12, 6 on
# Debian 13): plasmashell on the test's own Xvfb and bus with software
# rendering, its activity manager first.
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
# The configuration as Plasma writes it back: Plasma 6 writes every colour it
# is given as "r,g,b", whatever spelling the file had.
as_written_back() {
    if [ "${PLASMA_MAJOR:-5}" -ge 6 ]; then
        perl -pe 's/^Color=#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/sprintf("Color=%d,%d,%d", hex $1, hex $2, hex $3)/ie' "$1"
    else
        cat "$1"
    fi
}
# Plasma's configuration of the desktops as it was before the clock, but for
# the form Plasma itself gives what it writes back.
keep_config_before() { as_written_back "$APPLETSRC" >"$WORK/appletsrc-before"; }
config_back() { cmp -s "$APPLETSRC" "$WORK/appletsrc-before"; }
corner_is() { capture_root "$WORK/corner.png"; [ "$(pixel "$WORK/corner.png" 5 5)" = "$1" ]; }

# An 800 × 600 screen with plasmashell drawing the desktop on it, after
# make_program_dir; APPLETSRC is its configuration of the desktops.
start_plasma() {
    APPLETSRC="$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc"
    start_x 800x600x24
    export XDG_CURRENT_DESKTOP=KDE QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 QT_QUICK_BACKEND=software
    PLASMA_MAJOR=$(plasmashell --version 2>/dev/null | awk '{ split($2, v, "."); print v[1] }')
    /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd >"$WORK/activities.log" 2>&1 &
    PIDS+=($!)
    wait_for 20 "the activity manager" has_name org.kde.ActivityManager
    plasmashell --no-respawn >"$WORK/plasmashell.log" 2>&1 &
    PLASMA_PID=$!
    PIDS+=($PLASMA_PID)
    wait_for 40 "plasmashell" has_name org.kde.plasmashell
}
