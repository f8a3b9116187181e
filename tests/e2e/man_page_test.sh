#!/usr/bin/env bash
# The manual page against the program: every option `kuvelo --help` lists is
# in its SYNOPSIS and OPTIONS and the other way round, every desktop name the
# wallpaper choice knows is in ENVIRONMENT, and the page formats without a
# warning.
source "$(dirname "$0")/lib.sh"

page="$E2E_DIR/../../data/kuvelo.1"
selection="$E2E_DIR/../../src/platform/desktop/DesktopSelection.cpp"
command -v man >/dev/null || { echo "man is not installed"; exit 77; }

MANWIDTH=200 LANG=C.UTF-8 man --warnings -l "$page" >"$WORK/page" 2>"$WORK/warnings" || fail "man failed"
[ ! -s "$WORK/warnings" ] || fail "the page formats with warnings: $(cat "$WORK/warnings")"
# A word the formatter hyphenated at a line's end is joined again.
sed -i -z 's/‐\n *//g' "$WORK/page"
# The text of one section: from its heading to the next one.
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' "$WORK/page"; }
names() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }

env -u DISPLAY -u WAYLAND_DISPLAY "$KUVELO_BIN" --help >"$WORK/help" || fail "--help failed"
# The options --help describes, one a line under its usage.
grep -E '^  --[a-z]' "$WORK/help" | names >"$WORK/help-options"
[ "$(wc -l <"$WORK/help-options")" -gt 10 ] || fail "--help lists too few options: $(cat "$WORK/help")"
names <"$WORK/help" | cmp -s - "$WORK/help-options" ||
    fail "--help's usage and its list differ: $(names <"$WORK/help" | diff - "$WORK/help-options")"
# The tags of OPTIONS, and what SYNOPSIS names.
section OPTIONS | grep -E '^ {7}--[a-z]' | sed -E 's/^ +(--[a-z-]+).*/\1/' | sort -u >"$WORK/man-options"
section SYNOPSIS | names >"$WORK/man-synopsis"
for listed in man-options man-synopsis; do
    diff "$WORK/help-options" "$WORK/$listed" >"$WORK/diff" ||
        fail "--help (<) and the page's ${listed#man-} (>) differ: $(cat "$WORK/diff")"
done
# Whatever option the page mentions anywhere is one the program has.
names <"$WORK/page" | comm -23 - "$WORK/help-options" >"$WORK/unknown"
[ ! -s "$WORK/unknown" ] || fail "the page tells of options the program lacks: $(cat "$WORK/unknown")"

# The desktops the wallpaper choice knows, as XDG_CURRENT_DESKTOP names them.
grep -oE 'NamedDesktop\{"[a-z-]+"' "$selection" | sed -E 's/.*"(.*)"/\1/' >"$WORK/desktops"
[ -s "$WORK/desktops" ] || fail "no desktop names found in $selection"
section ENVIRONMENT >"$WORK/environment"
while read -r desktop; do
    grep -qiw -- "$desktop" "$WORK/environment" || fail "ENVIRONMENT does not name the desktop '$desktop'"
done <"$WORK/desktops"
for variable in XDG_CURRENT_DESKTOP SWAYSOCK DISPLAY WAYLAND_DISPLAY XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR; do
    grep -qw "$variable" "$WORK/environment" || fail "ENVIRONMENT does not tell of $variable"
done
echo "man_page_test: 1 passed, 0 failed"
