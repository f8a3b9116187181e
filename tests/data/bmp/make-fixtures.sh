#!/bin/bash
# Writes the bitmap fixtures of BitmapFileTest into this directory.
#
# Every fixture but the 1-bit one shows the same 5×3 picture (rows from the top):
#   red    yellow yellow yellow green
#   yellow blue   yellow yellow yellow
#   yellow yellow yellow yellow white
# The odd width makes every row need padding. Most files are written byte by
# byte below; the im-* files come from ImageMagick, a second writer to read.
set -euo pipefail
cd "$(dirname "$0")"

bytes() { for b in "$@"; do printf "\\x$b"; done; }
le16() { printf "$(printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)))"; }
le32() {
    local v=$(($1 & 0xFFFFFFFF))
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))"
}

# bmp NAME PIXEL-OFFSET: a file header before the headers and pixels on stdin.
bmp() {
    local body
    body=$(mktemp)
    cat >"$body"
    { printf BM; le32 $((14 + $(stat -c %s "$body"))); le32 0; le32 "$2"; cat "$body"; } >"$1"
    rm "$body"
}
# info WIDTH HEIGHT BPP COMPRESSION COLOURS-USED: the 40-byte Windows 3 header.
info() { le32 40; le32 "$1"; le32 "$2"; le16 1; le16 "$3"; le32 "$4"; le32 0; le32 2835; le32 2835; le32 "$5"; le32 0; }
# vheader SIZE WIDTH HEIGHT BPP COMPRESSION RED GREEN BLUE ALPHA: a V4 (108) or V5 (124) header.
vheader() {
    le32 "$1"; le32 "$2"; le32 "$3"; le16 1; le16 "$4"; le32 "$5"; le32 0; le32 2835; le32 2835; le32 0; le32 0
    le32 "$6"; le32 "$7"; le32 "$8"; le32 "$9"
    le32 0x73524742                                       # 'sRGB'
    for _ in $(seq 12); do le32 0; done                   # end points, gamma
    if [ "$1" = 124 ]; then le32 4; le32 0; le32 0; le32 0; fi  # intent, profile, reserved
}
# The palette: 0 black, 1 red, 2 green, 3 blue, 4 white, 5 yellow (blue, green, red, 0).
palette6() { bytes 00 00 00 00  00 00 ff 00  00 ff 00 00  ff 00 00 00  ff ff ff 00  00 ff ff 00; }
palette6core() { bytes 00 00 00  00 00 ff  00 ff 00  ff 00 00  ff ff ff  00 ff ff; }

# 1 bit: yellow (0) with blue (1) where the others have red, green, blue and white.
{ info 5 3 1 0 2; bytes 00 ff ff 00  ff 00 00 00
  bytes 08 00 00 00  40 00 00 00  88 00 00 00; } | bmp rgb1.bmp 62

{ info 5 3 4 0 6; palette6
  bytes 55 55 40 00  53 55 50 00  15 55 20 00; } | bmp pal4.bmp 78

# Colours used 0: a full palette of 256, the unused entries black.
{ info 5 3 8 0 0; palette6; for _ in $(seq 250); do bytes 00 00 00 00; done
  bytes 05 05 05 05 04 00 00 00  05 03 05 05 05 00 00 00  01 05 05 05 02 00 00 00; } | bmp pal8.bmp 1078

# 16 bits without bit fields are 5-5-5.
{ info 5 3 16 0 0
  bytes e0 7f e0 7f e0 7f e0 7f ff 7f 00 00
  bytes e0 7f 1f 00 e0 7f e0 7f e0 7f 00 00
  bytes 00 7c e0 7f e0 7f e0 7f e0 03 00 00; } | bmp rgb555.bmp 54

{ info 5 3 16 3 0; le32 0xF800; le32 0x07E0; le32 0x001F
  bytes e0 ff e0 ff e0 ff e0 ff ff ff 00 00
  bytes e0 ff 1f 00 e0 ff e0 ff e0 ff 00 00
  bytes 00 f8 e0 ff e0 ff e0 ff e0 07 00 00; } | bmp bf565.bmp 66

rows24() {
    bytes 00 ff ff  00 ff ff  00 ff ff  00 ff ff  ff ff ff  00
    bytes 00 ff ff  ff 00 00  00 ff ff  00 ff ff  00 ff ff  00
    bytes 00 00 ff  00 ff ff  00 ff ff  00 ff ff  00 ff 00  00
}
{ info 5 3 24 0 0; rows24; } | bmp rgb24.bmp 54

# Top-down: a negative height, the top row first.
{ info 5 -3 24 0 0
  bytes 00 00 ff  00 ff ff  00 ff ff  00 ff ff  00 ff 00  00
  bytes 00 ff ff  ff 00 00  00 ff ff  00 ff ff  00 ff ff  00
  bytes 00 ff ff  00 ff ff  00 ff ff  00 ff ff  ff ff ff  00; } | bmp rgb24-topdown.bmp 54

# 32 bits without bit fields: blue, green, red and an unused byte.
{ info 5 3 32 0 0
  bytes 00 ff ff 00  00 ff ff 00  00 ff ff 00  00 ff ff 00  ff ff ff 00
  bytes 00 ff ff 00  ff 00 00 00  00 ff ff 00  00 ff ff 00  00 ff ff 00
  bytes 00 00 ff 00  00 ff ff 00  00 ff ff 00  00 ff ff 00  00 ff 00 00; } | bmp rgb32.bmp 54

# RLE8: runs, an absolute run (padded to a word), line ends, end of bitmap.
{ info 5 3 8 1 6; palette6
  bytes 04 05  01 04  00 00
  bytes 00 03 05 03 05 00  02 05  00 00
  bytes 01 01  03 05  01 02  00 01; } | bmp rle8.bmp 78

# RLE8: a run past the right edge (cut off), a delta, an early end; the
# skipped pixels take palette colour 0 (black).
{ info 5 3 8 1 6; palette6
  bytes 07 02  00 00  00 02 02 00  01 03  00 01; } | bmp rle8-delta.bmp 78

# RLE4: runs of alternating nibbles and an absolute run of 5 in 3 bytes + pad.
{ info 5 3 4 2 6; palette6
  bytes 04 55  01 44  00 00
  bytes 01 55  01 33  03 55  00 00
  bytes 00 05 15 55 20 00  00 01; } | bmp rle4.bmp 78

# OS/2 1.x: a 12-byte header with 16-bit sizes and 3-byte palette entries.
{ le32 12; le16 5; le16 3; le16 1; le16 8; palette6core; for _ in $(seq 250); do bytes 00 00 00; done
  bytes 05 05 05 05 04 00 00 00  05 03 05 05 05 00 00 00  01 05 05 05 02 00 00 00; } | bmp os2-8.bmp 794

{ le32 12; le16 5; le16 3; le16 1; le16 24; rows24; } | bmp os2-24.bmp 26

{ vheader 108 5 3 16 3 0xF800 0x07E0 0x001F 0
  bytes e0 ff e0 ff e0 ff e0 ff ff ff 00 00
  bytes e0 ff 1f 00 e0 ff e0 ff e0 ff 00 00
  bytes 00 f8 e0 ff e0 ff e0 ff e0 07 00 00; } | bmp v4-565.bmp 122

# V5 with bit fields in red, green, blue, alpha byte order, some pixels
# transparent: alpha is not part of a picture here, so the colours show.
{ vheader 124 5 3 32 3 0x000000FF 0x0000FF00 0x00FF0000 0xFF000000
  bytes ff ff 00 ff  ff ff 00 ff  ff ff 00 ff  ff ff 00 ff  ff ff ff 00
  bytes ff ff 00 ff  00 00 ff 80  ff ff 00 ff  ff ff 00 ff  ff ff 00 ff
  bytes ff 00 00 00  ff ff 00 ff  ff ff 00 ff  ff ff 00 ff  00 ff 00 ff; } | bmp v5-32.bmp 138

# The picture as ImageMagick's source, and what it writes of it.
cat >picture.ppm <<'PPM'
P3 5 3 255
255 0 0    255 255 0  255 255 0  255 255 0  0 255 0
255 255 0  0 0 255    255 255 0  255 255 0  255 255 0
255 255 0  255 255 0  255 255 0  255 255 0  255 255 255
PPM
convert=/usr/bin/convert
"$convert" picture.ppm -type Palette -compress RLE BMP3:im-rle8.bmp
"$convert" picture.ppm -type TrueColor -define bmp:subtype=RGB565 BMP:im-v5-565.bmp
"$convert" picture.ppm -type TrueColor BMP2:im-os2-24.bmp
