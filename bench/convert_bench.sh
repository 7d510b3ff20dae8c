#!/usr/bin/env bash
# Conversion speed and memory: one generated clip converted three ways, side by side.
#   a) dvdconvert with one thread (decoder, encoder and scaler)
#   d) dvdconvert with one decoder and one encoder thread per processor
#   b) the ffmpeg CLI with the driver's PAL encoder settings, -threads 1
#   c) ffmpeg -target pal-dvd (threads left to ffmpeg) followed by dvdauthor
# a) to d) make no menu. Then the menu step on its own: three titles of 2 s with one
# entry a page, so three menu pages of 10 s each, timed beside the titles before them.
# Usage: bench/convert_bench.sh [SECONDS]   (default 30; ORV_BUILD_DIR picks the build)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"
seconds="${1:-30}"
rate=25
frames=$((seconds * rate))

for tool in ffmpeg ffprobe dvdauthor /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "convert_bench: $tool is missing" >&2; exit 2; }
done

. "$root/bench/build_target.sh"
orv_build_target dvdconvert
dvdconvert="$build/tests/tools/dvdconvert"

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The clip: 720x576 25 fps testsrc2 in H.264 (MPEG-4 part 2 without libx264) with a
# 440 Hz tone in MP2, so every run decodes, encodes MPEG-2 and AC-3, and multiplexes.
# Its pixels have the PAL 4:3 shape (16:15), so no run needs to rescale the picture and
# every run does the same work.
clip="$work/clip.mkv"
vcodec=(-c:v mpeg4 -q:v 2)
case "$(ffmpeg -hide_banner -encoders 2>/dev/null)" in
  *libx264*) vcodec=(-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p) ;;
esac
ffmpeg -nostdin -v error -y \
  -f lavfi -i "testsrc2=size=720x576:rate=$rate:duration=$seconds,setsar=16/15" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  "${vcodec[@]}" -c:a mp2 -ac 2 -b:a 192k "$clip"

# Runs a command under /usr/bin/time -v; appends wall seconds and peak KiB to the named
# totals (a run of several commands adds the times and keeps the largest peak).
declare -A wall peak
measure() {
  local name="$1"; shift
  local report="$work/time.txt"
  /usr/bin/time -v -o "$report" "$@" >"$work/$name.log" 2>&1 || {
    echo "convert_bench: $name failed:" >&2; tail -20 "$work/$name.log" >&2; exit 1; }
  local w k
  w=$(awk -F': ' '/Elapsed \(wall clock\)/ {
        n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$report")
  k=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
  wall[$name]=$(echo "${wall[$name]:-0} + $w" | bc -l)
  if [ "${peak[$name]:-0}" -lt "$k" ]; then peak[$name]=$k; fi
}

# a) ours, single-threaded; d) ours with threaded decoding and encoding.
measure ours "$dvdconvert" --no-menu --threads 1 -o "$work/ours" "$clip"
measure ours_mt "$dvdconvert" --no-menu -o "$work/ours_mt" "$clip"
# The video rate the driver chose (8.5 Mbit/s less the audio for a clip this short).
vrate=$(grep -m1 'Output Stream#0 - Video' "$work/ours.log" | grep -o '[0-9]* kb/s' | grep -o '[0-9]*' || true)
vrate=$(( ${vrate:-8308} * 1000 ))

# b) the ffmpeg CLI at the driver's settings: GOP 13 (strict, no scene cuts), 2 B-frames,
# same rate, maximum rate and buffer, quantiser and lambda limits, AC-3 192k, one thread.
measure ffmpeg_1t ffmpeg -nostdin -v error -y -threads 1 -i "$clip" -threads 1 \
  -c:v mpeg2video -b:v "$vrate" -maxrate "$vrate" -minrate 0 -bufsize 1835008 \
  -rc_init_occupancy 1376256 -g 13 -keyint_min 13 -bf 2 -b_strategy 0 -mpv_flags +strict_gop \
  -sc_threshold 0 -qmin 1 -qmax 31 -lmin 118 -lmax 3658 -mblmin 118 -mblmax 3658 -qcomp 0.5 -qblur 0.5 \
  -aspect 4:3 -r 25 -s 720x576 -pix_fmt yuv420p \
  -c:a ac3 -b:a 192k -ar 48000 -ac 2 -f dvd "$work/ffmpeg_1t.mpg"

# c) the usual command-line route: ffmpeg's DVD target, then dvdauthor.
measure target_dvdauthor ffmpeg -nostdin -v error -y -i "$clip" -target pal-dvd -aspect 4:3 "$work/target.mpg"
measure target_dvdauthor env VIDEO_FORMAT=PAL dvdauthor -o "$work/target" -t "$work/target.mpg"
measure target_dvdauthor env VIDEO_FORMAT=PAL dvdauthor -o "$work/target" -T

echo "clip: ${seconds} s, 720x576 4:3 ${rate} fps (${vcodec[1]}) + MP2; $frames frames; video rate $vrate bit/s"
echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
printf '%-36s %9s %9s %10s %10s %10s\n' "run" "wall s" "fps" "peak MiB" "time/ours" "mem/ours"
for name in ours ffmpeg_1t target_dvdauthor ours_mt; do
  case $name in
    ours) label="a) dvdconvert --threads 1" ;;
    ours_mt) label="d) dvdconvert, threads" ;;
    ffmpeg_1t) label="b) ffmpeg same settings, 1 thread" ;;
    target_dvdauthor) label="c) ffmpeg -target pal-dvd + dvdauthor" ;;
  esac
  printf '%-36s %9.2f %9.1f %10.1f %10.2f %10.2f\n' "$label" "${wall[$name]}" \
    "$(echo "$frames / ${wall[$name]}" | bc -l)" "$(echo "${peak[$name]} / 1024" | bc -l)" \
    "$(echo "${wall[$name]} / ${wall[ours]}" | bc -l)" "$(echo "${peak[$name]} / ${peak[ours]}" | bc -l)"
done

# e) the menu step: three titles of 2 s from the clip, one entry a page. Every output
# line is stamped as it comes; the titles take from the start to the "Menus" line, the
# three pages (and the closing still) from there to the end.
for k in 1 2 3; do
  ffmpeg -nostdin -v error -y -i "$clip" -t 2 -c copy "$work/menu_title_$k.mkv"
done
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }
start=$EPOCHREALTIME
"$dvdconvert" --threads 1 --entries-per-page 1 -o "$work/menu" \
  "$work/menu_title_1.mkv" "$work/menu_title_2.mkv" "$work/menu_title_3.mkv" 2>&1 | stamp >"$work/menu.log"
menus_at=$(awk '$2 == "Menus" { print $1; exit }' "$work/menu.log")
end=$(tail -n 1 "$work/menu.log" | awk '{ print $1 }')
grep -q 'DVD-Video folder written' "$work/menu.log" && [ -n "$menus_at" ] || {
  echo "convert_bench: the menu run failed:" >&2; tail -20 "$work/menu.log" >&2; exit 1; }
titles_s=$(echo "$menus_at - $start" | bc -l)
menus_s=$(echo "$end - $menus_at" | bc -l)
echo
echo "menu step: 3 titles of 2 s, then 3 menu pages of 10 s (750 pictures at 720x576) and a still"
printf '%-36s %9s %9s\n' "step" "wall s" "fps"
printf '%-36s %9.2f %9.1f\n' "titles (3 x 50 frames)" "$titles_s" "$(echo "150 / $titles_s" | bc -l)"
printf '%-36s %9.2f %9.1f\n' "menus (3 pages x 250 pictures)" "$menus_s" "$(echo "750 / $menus_s" | bc -l)"
