#!/usr/bin/env bash
# How well the written DVD-Video folder meets the target size: for every number of
# titles and every target it converts that many clips with dvdconvert --target-mb and
# prints the folder's size (VOB, IFO and BUP files) against the target.
# Usage: bench/size_bench.sh [SECONDS] [TITLES...]
#   SECONDS  length of each clip (default 20)
#   TITLES   numbers of titles to try (default 1 2 3)
# ORV_SIZE_TARGETS lists the targets in MiB (default "5 10 20 50 100");
# ORV_BUILD_DIR picks the build; ORV_DVDCONVERT runs a given dvdconvert instead of
# building one (to compare two versions).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"
seconds="${1:-20}"
shift || true
titles=("$@")
[ ${#titles[@]} -gt 0 ] || titles=(1 2 3)
read -r -a targets <<<"${ORV_SIZE_TARGETS:-5 10 20 50 100}"

for tool in ffmpeg bc; do
  command -v "$tool" >/dev/null || { echo "size_bench: $tool is missing" >&2; exit 2; }
done

if [ -n "${ORV_DVDCONVERT:-}" ]; then
  dvdconvert="$ORV_DVDCONVERT"
else
  . "$root/bench/build_target.sh"
  orv_build_target dvdconvert
  dvdconvert="$build/tests/tools/dvdconvert"
fi

# The menu file lies outside the size budget (see bench/README.md): discs are made
# without a menu where the tool knows the option.
menu=()
if "$dvdconvert" --help 2>/dev/null | grep -q -- --no-menu; then menu=(--no-menu); fi

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-size-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Clips that need every bit they get: moving test pictures under temporal noise, so the
# encoder is held by its rate and never stays below it on its own. Each title gets a
# clip of its own (PAL and NTSC alternate, as on a mixed disc the first one rules).
make_clip() {
  local file="$1" rate="$2" seed="$3"
  ffmpeg -nostdin -v error -y \
    -f lavfi -i "testsrc2=size=720x576:rate=$rate:duration=$seconds,noise=alls=12:allf=t+u:all_seed=$seed" \
    -f lavfi -i "sine=frequency=$((300 + seed * 100)):sample_rate=48000:duration=$seconds" \
    -c:v mpeg4 -q:v 2 -c:a mp2 -ac 2 -b:a 192k "$file"
}
max_titles=0
for n in "${titles[@]}"; do [ "$n" -gt "$max_titles" ] && max_titles=$n; done
clips=()
for ((i = 1; i <= max_titles; i++)); do
  rate=25
  [ $((i % 2)) -eq 0 ] && rate=30000/1001
  make_clip "$work/clip$i.mkv" "$rate" "$i"
  clips+=("$work/clip$i.mkv")
done

echo "clips: ${seconds} s each, 720x576 testsrc2 with noise, MP2 192k; titles alternate 25 and 29.97 fps"
printf '%7s %10s %14s %14s %8s %9s\n' "titles" "target" "target bytes" "written bytes" "ratio" "written"
for n in "${titles[@]}"; do
  for mib in "${targets[@]}"; do
    out="$work/out-$n-$mib"
    "$dvdconvert" "${menu[@]}" --threads 1 --target-mb "$mib" -o "$out" "${clips[@]:0:$n}" >"$out.log" 2>&1 || {
      echo "size_bench: dvdconvert failed for $n titles, $mib MiB:" >&2; tail -20 "$out.log" >&2; exit 1; }
    target=$((mib * 1024 * 1024))
    written=$(find "$out/VIDEO_TS" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    made=$(find "$out/VIDEO_TS" -name 'VTS_*_0.IFO' | wc -l)
    printf '%7d %7d MiB %14d %14d %8.4f %6d/%d\n' "$n" "$mib" "$target" "$written" \
      "$(echo "$written / $target" | bc -l)" "$made" "$n"
    rm -rf "$out"
  done
done
