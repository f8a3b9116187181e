#!/usr/bin/env bash
# The Debian package as a distribution and its user meet it: lintian finds no
# error or warning in the source and binary packages, apt resolves its
# dependencies, its metainfo, desktop entry and man page validate, its icons
# are the drawings rendered, and its contents, extracted into a scratch
# folder, run: the first start copies the sample themes, its window's class
# is its entry's, the About box and the help open.
#   tests/package/package_test.sh path/to/kuvelo_VERSION_ARCH.deb
source "$(dirname "$0")/../e2e/lib.sh"
deb=$(realpath "$KUVELO_BIN")
root_dir=$(cd "$E2E_DIR/../.." && pwd)

# The source and binary packages through the .changes scripts/package leaves
# beside the .deb: errors and warnings fail, the rest is shown for the record.
changes=${deb%.deb}.changes
[ -s "$changes" ] || fail "no $(basename "$changes") beside the package"
lintian --fail-on error,warning -EvIL +pedantic --show-overrides "$changes" >"$WORK/lintian.log" 2>&1 ||
    { cat "$WORK/lintian.log" >&2; fail "lintian reports errors or warnings"; }
grep -E '^[EWIPXO]: ' "$WORK/lintian.log" | sed 's/^/lintian: /' || true
grep -q ' kuvelo_[^ ]*\.dsc$' "$changes" || fail "the .changes names no source package"
apt-get install --simulate "$deb" >"$WORK/apt.log" 2>&1 ||
    { cat "$WORK/apt.log" >&2; fail "apt cannot resolve the package's dependencies"; }
fields=$(dpkg-deb -f "$deb" Depends Recommends)
# libglib2.0-0 for the libgio-2.0 the program opens at run time.
for wanted in libqt6widgets6 qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n qt6-wayland \
        qt6-image-formats-plugins libglib2.0-0; do
    grep -q "$wanted" <<<"$fields" || fail "the package neither depends on nor recommends $wanted"
done
dpkg-deb -f "$deb" Suggests | grep -qw swaybg || fail "the package does not suggest the swaybg it runs"

extracted="$WORK/extracted"
dpkg-deb -x "$deb" "$extracted"
usr="$extracted/usr"
id=io.github.kuvelo.Kuvelo
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
    { cat "$WORK/appstream.log" >&2; fail "the metainfo does not validate"; }
grep -Eq '^(W|E):' "$WORK/appstream.log" && { cat "$WORK/appstream.log" >&2; fail "the metainfo has warnings"; }
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "the desktop entry does not validate"
entry="$usr/share/applications/$id.desktop"
grep -q '^Exec=kuvelo --show$' "$entry" || fail "the desktop entry has no --show action"
# Its action is named in English, as the entry is, and in Japanese.
action=$(sed -n '/^\[Desktop Action show\]/,/^\[/p' "$entry")
grep -q '^Name=[ -~]*$' <<<"$action" || fail "the --show action has no English name"
grep -q '^Name\[ja\]=' <<<"$action" || fail "the --show action has no Japanese name"
man_page="$usr/share/man/man1/kuvelo.1.gz"
[ -s "$man_page" ] || fail "no man page kuvelo(1)"
warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"

# The committed sizes are the drawings rendered (data/icons/render.sh).
icons="$usr/share/icons/hicolor"
[ -s "$icons/scalable/apps/kuvelo.svg" ] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
    drawing="$root_dir/data/icons/hicolor/scalable/apps/kuvelo.svg"
    [ -e "$root_dir/data/icons/kuvelo-$size.svg" ] && drawing="$root_dir/data/icons/kuvelo-$size.svg"
    rsvg-convert -w "$size" -h "$size" "$drawing" -o "$WORK/icon.png"
    difference=$(/usr/bin/compare -metric AE -fuzz 2% "$icons/${size}x${size}/apps/kuvelo.png" "$WORK/icon.png" null: 2>&1) || true
    [ "$difference" = 0 ] || fail "the ${size}x${size} icon is not its drawing rendered ($difference pixels differ): run data/icons/render.sh"
done

# The extracted program runs from there as an installed copy, as nobody
# where the test runs as root.
home="$WORK/home"
runtime="$WORK/runtime"
mkdir -p "$home" "$runtime"
chmod 755 "$WORK"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$home" "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
start_x
env HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$home/config" \
    "${as_user[@]}" "$usr/bin/kuvelo" >"$WORK/kuvelo.log" 2>&1 &
KUVELO_PID=$!
PIDS+=($KUVELO_PID)
wait_for 20 "the Kuvelo window" kuvelo_window
window=$(kuvelo_window)
# A shell on X11 finds the entry of a window by its class.
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ -n "$class" ] || fail "the window has no WM_CLASS"
grep -qx "StartupWMClass=$class" "$entry" || fail "the desktop entry's StartupWMClass is not the window's class $class"
data="$home/data/Kuvelo"
for file in "$usr"/share/kuvelo/*.bmp "$usr"/share/kuvelo/*.hnd; do
    cmp -s "$file" "$data/$(basename "$file")" || fail "$(basename "$file") was not copied into $data"
done
cmp -s "$data/Env.ini" "$usr/share/kuvelo/Env.ini.start" || fail "the first start did not copy the starting settings"

open_help_item() {  # open_help_item N: item N of ヘルプ
    local before
    before=$(kuvelo_windows)
    activate "$window"
    xdotool mousemove --window "$window" 80 10 click 1
    wait_for 5 "the help menu to open" more_windows_than "$before"
    local i
    for i in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
}
shown() { xdotool search --onlyvisible --name "$1" | grep -q .; }

open_help_item 2  # バージョン情報
wait_for 10 "the About box" shown 'バージョン情報'
xdotool key Return
wait_for 5 "the About box to close" bash -c "! xdotool search --onlyvisible --name 'バージョン情報' | grep -q ."

open_help_item 1  # 目次
wait_for 10 "the help" shown '^Kuvelo ヘルプ$'
help_window=$(xdotool search --onlyvisible --name '^Kuvelo ヘルプ$' | head -n 1)
capture_window "$help_window" "$WORK/help.png"
# A document, not the viewer's own message that it is missing: more than a few colours of text.
[ "$(/usr/bin/convert "$WORK/help.png" -format '%k' info:)" -gt 8 ] || fail "the help shows no document"
grep -q . "$WORK/kuvelo.log" && { cat "$WORK/kuvelo.log" >&2; fail "the program said something"; }

activate "$help_window"
xdotool key alt+F4
wait_for 10 "the help to close" bash -c "! xdotool search --onlyvisible --name '^Kuvelo ヘルプ\$' | grep -q ."
kill -0 "$KUVELO_PID" || fail "closing the help ended the program"
close_with_alt_f4
wait "$KUVELO_PID" || fail "the program ended with $?"
echo "package_test: 1 passed, 0 failed"
