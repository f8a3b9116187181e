#!/usr/bin/env bash
# An installed copy: `cmake --install` into a scratch prefix that its user
# cannot write. The first start finds the samples and the starting settings
# copied into the user's data home; a later start keeps what the user changed.
source "$(dirname "$0")/lib.sh"

build_dir=$(dirname "$KUVELO_BIN")
prefix="$WORK/prefix"
share="$prefix/share/kuvelo"
cmake --install "$build_dir" --prefix "$prefix" >"$WORK/install.log" 2>&1 \
    || { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
# A staged install, as a package build makes it, holds the same files under DESTDIR.
DESTDIR="$WORK/stage" cmake --install "$build_dir" --prefix /opt/kuvelo >"$WORK/stage.log" 2>&1 \
    || { cat "$WORK/stage.log" >&2; fail "cmake --install with DESTDIR failed"; }
[ "$(cd "$WORK/stage/opt/kuvelo" && find . | sort)" = "$(cd "$prefix" && find . | sort)" ] ||
    fail "the staged install differs from the one into its prefix"

# What the installation holds.
[ -x "$prefix/bin/kuvelo" ] || fail "no bin/kuvelo"
for theme in rabbit kungfu standard mini cow snow couple cat; do
    for file in "$theme.bmp" "$theme-hour.hnd" "$theme-minute.hnd"; do
        [ -s "$share/$file" ] || fail "no $file in share/kuvelo"
    done
done
[ -s "$share/Env.ini.start" ] || fail "no starting settings in share/kuvelo"
desktop="$prefix/share/applications/io.github.kuvelo.Kuvelo.desktop"
[ -s "$desktop" ] || fail "no desktop entry"
for key in 'Name=Kuvelo' 'Exec=kuvelo' 'Icon=kuvelo' 'Categories=Utility;Clock;' 'Name\[ja\]=' 'Comment\[ja\]='; do
    grep -q "^$key" "$desktop" || fail "the desktop entry has no $key"
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
else
    echo "install_test: desktop-file-validate not installed, entry not validated"
fi
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kuvelo.png"
    [ "$(/usr/bin/identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] || fail "icon $icon is not a ${size}x${size} PNG"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/kuvelo.svg" ] || fail "no scalable icon"
[ -s "$prefix/share/metainfo/io.github.kuvelo.Kuvelo.metainfo.xml" ] || fail "no AppStream metainfo"
[ -s "$prefix/share/man/man1/kuvelo.1" ] || fail "no man page"

# The program's user owns a home of its own and nothing of the prefix. As root,
# who writes anywhere, the program runs as nobody.
home="$WORK/home"
runtime="$WORK/runtime"
mkdir -p "$home" "$runtime"
chmod 755 "$WORK"
chmod 700 "$runtime"
chmod -R a-w "$prefix"
trap 'chmod -R u+w "$prefix"; cleanup' EXIT
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$home" "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
data="$home/data/Kuvelo"
touch "$WORK/before-start"

start_installed() {
    env HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$runtime" \
        "${as_user[@]}" "$prefix/bin/kuvelo" >"$WORK/kuvelo.log" 2>&1 &
    KUVELO_PID=$!
    PIDS+=($KUVELO_PID)
    wait_for 15 "the Kuvelo window" kuvelo_window
}

close_installed() {
    close_with_alt_f4
    wait "$KUVELO_PID" || fail "the program ended with $?"
}

start_x
start_installed
[ -s "$data/Env.ini" ] || fail "the first start left no Env.ini in $data"
cmp -s "$data/Env.ini" "$share/Env.ini.start" || fail "Env.ini is not the starting one"
for file in "$share"/*.bmp "$share"/*.hnd; do
    cmp -s "$file" "$data/$(basename "$file")" || fail "$(basename "$file") was not copied into $data"
done
close_installed

# The user edits a theme and a hand and throws a picture away.
# The cat comes last in the file; its section is one the program leaves alone.
sed -i '$ s/^MHSize=100\r$/MHSize=120\r/' "$data/Env.ini"
grep -q $'^MHSize=120\r$' "$data/Env.ini" || fail "could not edit Env.ini"
printf '66,0,0,20,0\r\n127\r\n' >"$data/cat-hour.hnd"
rm "$data/rabbit.bmp"
cp "$data/Env.ini" "$WORK/edited.ini"

start_installed
close_installed
cmp -s "$data/Env.ini" "$WORK/edited.ini" || fail "the second start changed the edited Env.ini"
[ "$(cat "$data/cat-hour.hnd")" = $'66,0,0,20,0\r\n127\r' ] || fail "the edited hand was replaced"
[ ! -e "$data/rabbit.bmp" ] || fail "a picture the user threw away came back"
[ -z "$(find "$prefix" -newer "$WORK/before-start" -print -quit)" ] || fail "the program wrote into its installation"
echo "install_test: 1 passed, 0 failed"
