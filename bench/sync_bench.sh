#!/usr/bin/env bash
# Sync of a long H.264 + AAC source: a clip with a white picture and a 40 ms beep every
# 10 s (20 minutes by default) converted by dvdconvert; for every flash the beep's offset
# on the disc is compared with the source's, and the disc's pictures are counted against
# the source's (coded pictures, before pulldown). Too long for the tests: run by hand.
# Usage: bench/sync_bench.sh [SECONDS] [RATE]   (default 1200 and 24000/1001;
#        ORV_BUILD_DIR picks the build). Exit code 1 when an offset differs by 40 ms or
#        more, or the picture counts differ.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"
seconds="${1:-1200}"
rate="${2:-24000/1001}"

for tool in ffmpeg ffprobe awk; do
  command -v "$tool" >/dev/null || { echo "sync_bench: $tool is missing" >&2; exit 2; }
done

. "$root/bench/build_target.sh"
orv_build_target dvdconvert
dvdconvert="$build/tests/tools/dvdconvert"

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-sync-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The clip: H.264 (MPEG-4 part 2 when ffmpeg has no libx264) and AAC from ffmpeg's own
# encoder in MP4; a flash and a beep at 5 s, 15 s, 25 s, ...
vcodec=(-c:v mpeg4 -q:v 3)
case "$(ffmpeg -hide_banner -encoders 2>/dev/null)" in
  *libx264*) vcodec=(-c:v libx264 -preset veryfast -pix_fmt yuv420p) ;;
esac
echo "sync_bench: making a ${seconds} s clip at $rate (${vcodec[1]} + aac)"
clip="$work/clip.mp4"
# The flash lights the first picture at or after each 10 s mark: a window of one frame.
frame=$(awk -v r="$rate" 'BEGIN { n = split(r, p, "/"); print (n == 2 ? p[2] / p[1] : 1 / p[1]) * 0.999 }')
ffmpeg -nostdin -v error -y \
  -f lavfi -i "testsrc2=size=320x240:rate=$rate:duration=$seconds,drawbox=x=0:y=0:w=iw:h=ih:color=white:t=fill:enable='gte(mod(t,10),5)*lt(mod(t,10),5+$frame)'" \
  -f lavfi -i "sine=frequency=1000:sample_rate=48000:samples_per_frame=48:duration=$seconds,volume='between(mod(t,10),5,5.04)':eval=frame" \
  "${vcodec[@]}" -c:a aac -ac 2 -b:a 128k "$clip"

echo "sync_bench: converting"
start=$(date +%s)
"$dvdconvert" --no-menu -o "$work/disc" "$clip" >"$work/convert.log" 2>&1 || {
  echo "sync_bench: dvdconvert failed:" >&2; tail -20 "$work/convert.log" >&2; exit 1; }
echo "sync_bench: converted in $(( $(date +%s) - start )) s"
vob="$work/disc/VIDEO_TS/VTS_01_1.VOB"

# Flash times: the pictures whose mean luma jumps by more than 40.
flashes() {
  ffprobe -v error -f lavfi -i "movie=filename='$1':si=$2,signalstats" \
    -show_entries frame=pts_time:frame_tags=lavfi.signalstats.YAVG -of csv=p=0 |
    awk -F, 'BEGIN { last = 255 } { if ($2 + 0 - last > 40) print $1; last = $2 + 0 }'
}
# Beep starts: a 1 ms window above -30 dB after at least 100 ms below it.
beeps() {
  ffprobe -v error -f lavfi -i "amovie=filename='$1':si=$2,asetnsamples=n=48:p=0,astats=metadata=1:reset=1" \
    -show_entries frame=pts_time:frame_tags=lavfi.astats.Overall.Peak_level -of csv=p=0 |
    awk -F, 'BEGIN { quiet = 100 } { v = ($2 ~ /inf/) ? -1000 : $2 + 0
                                      if (v > -30) { if (quiet >= 100) print $1; quiet = 0 } else quiet++ }'
}
# For every flash the nearest beep minus the flash, in milliseconds.
offsets() {
  awk 'NR == FNR { b[n++] = $1; next }
       { best = ""; for (i = 0; i < n; i++) { d = b[i] - $1; if (d < 0.5 && d > -0.5 && (best == "" || (d < 0 ? -d : d) < (best < 0 ? -best : best))) best = d }
         if (best == "") print "none"; else printf "%.1f\n", best * 1000 }' <(beeps "$1" "$3") <(flashes "$1" "$2")
}
stream_index() {
  ffprobe -v error -show_entries stream=index,codec_type -of csv=p=0 "$1" | awk -F, -v k="$2" '$2 == k { print $1; exit }'
}

src_v=$(stream_index "$clip" video); src_a=$(stream_index "$clip" audio)
dvd_v=$(stream_index "$vob" video); dvd_a=$(stream_index "$vob" audio)
offsets "$clip" "$src_v" "$src_a" >"$work/source.txt"
offsets "$vob" "$dvd_v" "$dvd_a" >"$work/disc.txt"

count() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}
src_pictures=$(count "$clip"); dvd_pictures=$(count "$vob")

paste "$work/source.txt" "$work/disc.txt" | awk -v sp="$src_pictures" -v dp="$dvd_pictures" '
  { n++; if ($1 == "none" || $2 == "none") { missing++; next }
    d = $2 - $1; if (d < 0) d = -d; sum += d; if (d > worst) worst = d; if (d >= 40) bad++
    ssum += $1; dsum += $2 }
  END {
    printf "flashes %d, without a beep %d\n", n, missing + 0
    if (n > missing) printf "mean beep-flash: source %.1f ms, disc %.1f ms; difference mean %.1f ms, worst %.1f ms\n", ssum / (n - missing), dsum / (n - missing), sum / (n - missing), worst
    printf "pictures: source %d, disc %d\n", sp, dp
    exit (bad > 0 || missing > 0 || n == 0 || sp + 0 != dp + 0) ? 1 : 0 }'
