#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target into the folders beside this
# script. The seeds are committed; run this again after changing it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/data"
cd "$here"
rm -rf handfile profile figure strtoint bitmap
mkdir -p handfile profile figure strtoint bitmap

# Hand figure files, and profile text for the theme list scan.
printf '66,0,0,43,0\r\n127\r\n' >handfile/builtin-crlf.hnd
printf '66,0,0,43,0\n127\n' >handfile/builtin-lf.hnd
printf '$42,0,0,$2B,0,$7F' >handfile/hex.hnd
printf '66, 0, 0, 43, 0, 127' >handfile/spaces.hnd
printf '66 ,0' >handfile/space-before-comma.hnd
printf '66,0,0,43,0,\r\n127' >handfile/crlf-trailing-comma.hnd
printf '66,0,0,43,0,\n\n127' >handfile/lf-empty-line.hnd
printf '1\r2,\t3\t,-129,5' >handfile/cr-and-tab.hnd
printf '67,0,0,20,0,0,20,127\n' >handfile/polygon.hnd
printf '%0300d1,127' 0 >handfile/long-token.hnd
printf '[Default]\r\nSectName=Bird\r\n\r\n[Bird]\r\nPaName=a.bmp\r\n[Default]\r\n[Bird] \r\n' >handfile/themes.ini

# Profile text, then a lone backslash, then the bytes that choose operations
# (a backslash in the text is written twice).
profile_seed() {
    local name=$1 source=$2
    { sed 's/\\/\\\\/g' "$source"; printf '\\\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c'; } >"profile/$name"
}
profile_seed first-start.ini "$data/first-start-Env.ini"
profile_seed odd-lines.ini "$data/ini/odd-lines.ini"
profile_seed cp932.ini "$data/ini/cp932-Env.ini"
printf '[Default]\r\nSectName=Bird\r\n[Bird]\r\nPicPath=C:\\\\\xe8\xa1\xa8\\\\\r\nMX=0x40\r\n\r\n[bird]\r\nMX=1\r\n' >profile/themes.ini
printf '\\\xff\xfe\x00\x01' >profile/empty.ini
printf 'no line end\\\x10\x20\x30\x40' >profile/no-line-end.ini

# Figures: the bytes as they stand in memory; the last few also choose the
# angle, scale and pivot.
figure_seed() { local name=$1; shift; printf "$(printf '\\x%02x' "$@")" >"figure/$name"; }
figure_seed builtin-hour 66 0 0 43 0 127
figure_seed builtin-minute 66 0 0 53 0 127
figure_seed triangle 67 0 0 20 0 0 20 127
figure_seed circle 68 10 0 5 127
figure_seed pen-and-brush 80 3 81 0 0 0 0 0 0 15 15 82 0 0 15 15 0 0 0 0 83 84 64 5 5 65 250 250 127
figure_seed one-point-polyline 66 10 0 127 0 127
figure_seed wide-pen-circle 80 127 68 127 127 127 68 128 128 127 127
head -c 1024 /dev/zero | tr '\0' 'C' >figure/all-polygons
head -c 1024 /dev/zero | tr '\0' 'B' >figure/all-polylines

# Integers.
for text in 0 123 -456 +7 '   42' '$7F' '$ffffffff' '-$80000000' ' +0x1F' 0X10 \
    2147483647 2147483648 -2147483648 -2147483649 '$100000000' '$000000001' '' ' ' '-' '$' '4 2' '12abc'; do
    printf '%s' "$text" >"strtoint/text-$(printf '%s' "$text" | od -An -tx1 | tr -d ' \n' | head -c 40)"
done

# Bitmaps: the small fixtures of every variant.
cp "$data"/bmp/*.bmp bitmap/
