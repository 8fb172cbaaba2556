#!/usr/bin/env bash
# Makes the small hand-made seeds in tests/fuzz/seeds/ (committed; run again
# only to change them). Needs ffmpeg, ImageMagick and lame. The fuzz runs add
# the generated data set to these.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
seeds=$here/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{obj,png,video,mp3}

# Meshes: every face notation, groups, comments, and the refusals.
printf 'v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n' >"$seeds/obj/quad.obj"
printf '# cube\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\ng front\nf 1/1 2/2 3/3 4/4\ng back\nf 5/1/1 6/2/1 7/3/1 8/4/1\ng sides\nf 1//1 5//1 8//1 4//1\nf 2 6 7 3 # right\ng front\nf 4 3 7 8\n' >"$seeds/obj/cube.obj"
printf 'v 0 0 0\nv 1e3 -2.5e-2 +3\nf 1 2 3\nf -1 -2 -3\nf 1 2\n' >"$seeds/obj/bad_numbers.obj"
printf 'g\nusemtl x\ns 1\no thing\nvt 0.5\nv 1\nv 0 1\nv 0 0 1\nf 1/1/1 2/1/1 3/1/1 1/1/1\n' >"$seeds/obj/short_lines.obj"
printf 'v 0,5 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\nf 3 2 1 nonsense\r\n' >"$seeds/obj/crlf_comma.obj"

# Pictures: each colour type and bit depth the loader expands, interlaced too.
cd "$seeds/png"
convert -size 4x3 gradient:red-blue PNG24:rgb.png
convert -size 4x3 gradient:red-blue -alpha set -channel A -evaluate set 50% PNG32:rgba.png
convert -size 5x2 gradient: -depth 1 PNG8:gray1.png
convert -size 3x3 gradient: -colorspace Gray -depth 16 gray16.png
convert -size 4x4 xc:red -fill blue -draw 'point 1,1' -transparent blue PNG8:palette_trns.png
convert -size 8x8 gradient:green-white -interlace PNG interlaced.png
convert -size 2x2 xc:white -depth 16 PNG48:rgb16.png

# Clips: each kind of stream the show may be given, a few frames each.
cd "$seeds/video"
src=(-f lavfi -i testsrc=size=32x24:rate=25)
ffmpeg -nostdin -loglevel error "${src[@]}" -frames:v 3 -c:v mjpeg mjpeg.avi
ffmpeg -nostdin -loglevel error "${src[@]}" -frames:v 12 -c:v mpeg4 -bf 2 -g 5 mpeg4_bframes.avi
ffmpeg -nostdin -loglevel error "${src[@]}" -frames:v 12 -c:v libx264 -bf 2 -g 5 -preset ultrafast h264_bframes.avi
ffmpeg -nostdin -loglevel error "${src[@]}" -frames:v 8 -vf "select=not(eq(n\,3))" -fps_mode passthrough -c:v mjpeg dropped.avi
ffmpeg -nostdin -loglevel error "${src[@]}" -frames:v 2 -c:v rawvideo -pix_fmt bgr24 raw.avi
ffmpeg -nostdin -loglevel error "${src[@]}" -frames:v 4 -c:v mpeg4 mpeg4.mp4

# Tracks: the rates and channel counts the decoder converts, and a tag.
cd "$seeds/mp3"
tone=(-f lavfi -i sine=frequency=440:duration=0.15)
ffmpeg -nostdin -loglevel error "${tone[@]}" -ar 44100 -ac 2 -c:a libmp3lame -b:a 32k stereo44.mp3
ffmpeg -nostdin -loglevel error "${tone[@]}" -ar 22050 -ac 1 -c:a libmp3lame -b:a 16k mono22.mp3
ffmpeg -nostdin -loglevel error "${tone[@]}" -ar 8000 -ac 1 -c:a libmp3lame -b:a 8k mono8.mp3
ffmpeg -nostdin -loglevel error "${tone[@]}" -ar 48000 -ac 2 -c:a libmp3lame -b:a 32k \
    -metadata title=seed -id3v2_version 3 tagged48.mp3
ffmpeg -nostdin -loglevel error "${tone[@]}" -ar 32000 -ac 2 -c:a mp2 -b:a 64k -f mp2 layer2.mp3
ls -l "$seeds"/*
