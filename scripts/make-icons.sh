#!/usr/bin/env bash
# Redraws the product icon (a receipt printer) and writes every file under icons/.
# An authoring step, run by hand after changing the drawing; the build only reads the results.
# Needs ImageMagick and python3.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 512x512 xc:none \
  -fill '#1f6feb' -draw 'roundrectangle 16,16 495,495 96,96' \
  -fill '#ffffff' -draw 'rectangle 160,64 352,272' \
  -fill '#8b949e' -draw 'rectangle 192,104 320,120' -draw 'rectangle 192,144 296,160' \
  -draw 'rectangle 192,184 320,200' -draw 'rectangle 192,224 272,240' \
  -fill '#e6edf3' -draw 'roundrectangle 80,256 431,432 32,32' \
  -fill '#0b1220' -draw 'roundrectangle 136,276 375,300 8,8' \
  -fill '#3fb950' -draw 'circle 380,392 380,406' \
  -fill '#8b949e' -draw 'rectangle 120,384 300,400' \
  "$work/master.png"

# Every image is an 8-bit RGBA PNG without time stamps, so redrawing gives the same bytes.
for size in 16 24 32 48 64 128 256 512; do
  convert "$work/master.png" -filter Lanczos -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time,tIME "png32:$work/$size.png"
done

cp "$work/32.png" icons/32x32.png
cp "$work/128.png" icons/128x128.png
cp "$work/256.png" icons/128x128@2x.png

# ImageMagick sorts the images of an .ico by size; the executable's icon group wants this order.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]

def png(size):
    with open(f"{work}/{size}.png", "rb") as f:
        return f.read()

ico_sizes = [32, 16, 24, 48, 64, 256]
images = [png(s) for s in ico_sizes]
offset = 6 + 16 * len(images)
header = struct.pack("<HHH", 0, 1, len(images))
directory = b""
for size, data in zip(ico_sizes, images):
    side = 0 if size == 256 else size  # 256 is written as 0
    directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
with open("icons/icon.ico", "wb") as f:
    f.write(header + directory + b"".join(images))

# PNG-holding element types of the Apple icon format, by pixel size.
icns_types = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128), (b"ic08", 256),
              (b"ic09", 512)]
body = b"".join(kind + struct.pack(">I", 8 + len(png(s))) + png(s) for kind, s in icns_types)
with open("icons/icon.icns", "wb") as f:
    f.write(b"icns" + struct.pack(">I", 8 + len(body)) + body)
PY
