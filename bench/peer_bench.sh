#!/usr/bin/env bash
# dvdconvert against the usual command-line route to a DVD-Video folder (ffmpeg's DVD
# target followed by dvdauthor), on three generated inputs and a series of lengths:
# wall time, CPU time and peak memory as ratios ours/peer (min/median/max over the
# repeats, the two sides run alternately), and the quality of both discs against the
# source at equal size (mean PSNR and SSIM of the luma).
#
# Usage: bench/peer_bench.sh [options]
#   --repeats N          runs of each side per input and length (default 3)
#   --lengths "L ..."    input lengths in seconds (default "30 120 300")
#   --inputs "I ..."     any of h264-720p h264-1080p mpeg2-480 (default all three)
#   --quality-length L   length whose discs are compared with the source (default: the
#                        shortest of the series; 0: no comparison)
#   --quick              --repeats 1 --lengths 30
#   --cache DIR          keeps the generated inputs (default ${XDG_CACHE_HOME:-~/.cache}/orv-bench)
#   --keep               keeps the work folder (discs, logs, time reports)
# ORV_BUILD_DIR picks the build (default build/). Needs ffmpeg with libx264, ffprobe,
# dvdauthor, awk and /usr/bin/time (Debian package time).
set -euo pipefail
shopt -s inherit_errexit

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"
repeats=3
lengths="30 120 300"
inputs="h264-720p h264-1080p mpeg2-480"
quality_length=""
cache="${XDG_CACHE_HOME:-$HOME/.cache}/orv-bench"
keep=0

usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit "${1:-0}"; }
while [ $# -gt 0 ]; do
  case "$1" in
    --repeats) repeats="$2"; shift 2 ;;
    --lengths) lengths="$2"; shift 2 ;;
    --inputs) inputs="$2"; shift 2 ;;
    --quality-length) quality_length="$2"; shift 2 ;;
    --quick) repeats=1; lengths=30; shift ;;
    --cache) cache="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) usage 0 ;;
    *) echo "peer_bench: unknown option $1" >&2; usage 2 ;;
  esac
done
case "$repeats" in ''|*[!0-9]*|0) echo "peer_bench: --repeats needs a positive number" >&2; exit 2 ;; esac
for l in $lengths; do
  case "$l" in ''|*[!0-9]*|0) echo "peer_bench: lengths are positive numbers of seconds" >&2; exit 2 ;; esac
done
for i in $inputs; do
  case "$i" in h264-720p|h264-1080p|mpeg2-480) ;; *) echo "peer_bench: unknown input $i" >&2; exit 2 ;; esac
done
[ -n "$quality_length" ] || quality_length=$(printf '%s\n' $lengths | sort -n | head -1)

for tool in ffmpeg ffprobe dvdauthor awk /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "peer_bench: $tool is missing" >&2; exit 2; }
done
case "$(ffmpeg -hide_banner -encoders 2>/dev/null)" in
  *libx264*) ;;
  *) echo "peer_bench: ffmpeg has no libx264" >&2; exit 2 ;;
esac

. "$root/bench/build_target.sh"
orv_build_target dvdconvert
dvdconvert="$build/tests/tools/dvdconvert"

work="$(mktemp -d "${TMPDIR:-/tmp}/orv-peer-bench-XXXXXX")"
if [ "$keep" = 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$cache"
results="$work/results.txt"   # input length side repeat wall cpu peak_kib
quality="$work/quality.txt"   # input side bytes psnr_y ssim_y
: >"$results"
: >"$quality"

# ---- inputs ----

# The input's standard, aspect and frame rate as the DVD has them.
standard_of() { case "$1" in h264-1080p) echo pal ;; *) echo ntsc ;; esac; }
aspect_of() { case "$1" in mpeg2-480) echo 4:3 ;; *) echo 16:9 ;; esac; }
height_of() { case "$(standard_of "$1")" in pal) echo 576 ;; *) echo 480 ;; esac; }
rate_of() { case "$(standard_of "$1")" in pal) echo 25 ;; *) echo 30000/1001 ;; esac; }

# Test pictures and a tone with noise over both, so that nothing is trivially compressible.
input_file() {
  local name="$1" seconds="$2" file
  case "$name" in
    mpeg2-480) file="$cache/$name-$seconds.mpg" ;;
    *) file="$cache/$name-$seconds.mkv" ;;
  esac
  if [ ! -s "$file" ]; then
    # Frames of the audio encoder's size: AAC 1024 samples, AC-3 1536.
    local samples=1536
    [ "$name" = h264-720p ] && samples=1024
    local audio="sine=frequency=440:sample_rate=48000:duration=$seconds[t];anoisesrc=color=pink:sample_rate=48000:amplitude=0.05:duration=$seconds[n];[t][n]amix=inputs=2,asetnsamples=n=$samples:p=0[a]"
    local video tmp="$file.part.${file##*.}"
    echo "generating $file" >&2
    case "$name" in
      h264-720p)
        video="testsrc2=size=1280x720:rate=24000/1001:duration=$seconds,noise=alls=6:allf=t[v]"
        ffmpeg -nostdin -v error -y -filter_complex "$video;$audio" -map '[v]' -map '[a]' \
          -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac -b:a 160k -ac 2 "$tmp" ;;
      h264-1080p)
        video="testsrc2=size=1920x1080:rate=25:duration=$seconds,noise=alls=6:allf=t[v]"
        ffmpeg -nostdin -v error -y -filter_complex "$video;$audio" -map '[v]' -map '[a]' \
          -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a ac3 -b:a 448k -ac 6 "$tmp" ;;
      mpeg2-480)
        video="testsrc2=size=720x480:rate=30000/1001:duration=$seconds,noise=alls=6:allf=t,setsar=8/9[v]"
        ffmpeg -nostdin -v error -y -filter_complex "$video;$audio" -map '[v]' -map '[a]' \
          -c:v mpeg2video -b:v 6M -maxrate 9M -bufsize 1835008 -g 12 -bf 2 -flags +cgop -sc_threshold 1000000000 -c:a ac3 -b:a 192k -ac 2 "$tmp" ;;
    esac
    local got
    got=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$tmp" 2>/dev/null || true)
    if ! awk -v g="${got:-0}" -v s="$seconds" 'BEGIN { exit !(g + 1 >= s) }'; then
      echo "peer_bench: generating $file failed" >&2; rm -f "$tmp"; exit 1
    fi
    mv "$tmp" "$file"
  fi
  echo "$file"
}

# ---- measured runs ----

# Seconds of an "Elapsed (wall clock)" value (h:mm:ss or m:ss.ss).
report_field() { awk -F': ' -v k="$2" 'index($0, k) { print $2; exit }' "$1"; }
wall_of() { report_field "$1" "Elapsed (wall clock)" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'; }
cpu_of() { echo "$(report_field "$1" "User time") $(report_field "$1" "System time")" | awk '{ print $1 + $2 }'; }
peak_of() { report_field "$1" "Maximum resident set size"; }

# Runs a command under /usr/bin/time -v; prints "wall cpu peak_kib".
timed() {
  local log="$1"; shift
  local report="$work/time.txt"
  if ! /usr/bin/time -v -o "$report" "$@" >"$log" 2>&1; then
    echo "peer_bench: failed: $*" >&2; tail -20 "$log" >&2; exit 1
  fi
  echo "$(wall_of "$report") $(cpu_of "$report") $(peak_of "$report")"
}

vob_bytes() { cat "$1"/VIDEO_TS/VTS_01_*.VOB | wc -c; }

run_ours() {  # input file dir [extra options]; prints "wall cpu peak"
  local file="$2" dir="$3"; shift 3
  rm -rf "$dir"
  timed "$dir.log" "$dvdconvert" --no-menu "$@" -o "$dir" "$file"
}

run_peer() {  # input file dir; prints "wall cpu peak" (the steps' times added, the largest peak)
  local name="$1" file="$2" dir="$3"
  local std; std=$(standard_of "$name")
  local fmt; fmt=$(echo "$std" | tr a-z A-Z)
  rm -rf "$dir" "$dir.mpg"
  local a b c
  a=$(timed "$dir.ffmpeg.log" ffmpeg -nostdin -v error -y -i "$file" -target "$std-dvd" -aspect "$(aspect_of "$name")" "$dir.mpg")
  b=$(timed "$dir.author.log" env VIDEO_FORMAT="$fmt" dvdauthor -o "$dir" -t "$dir.mpg")
  c=$(timed "$dir.toc.log" env VIDEO_FORMAT="$fmt" dvdauthor -o "$dir" -T)
  rm -f "$dir.mpg"
  echo "$a $b $c" | awk '{ p = $3; if ($6 > p) p = $6; if ($9 > p) p = $9; print $1 + $4 + $7, $2 + $5 + $8, p }'
}

# ---- quality at equal size ----

# Mean PSNR (of the mean squared error) and mean SSIM of the luma of a disc's pictures
# against the source scaled to the DVD frame. "-r RATE" repeats and drops source pictures
# as ffmpeg's own output does; without it they are taken one for one. Each disc picture
# is compared with the source picture at its place and the ones before and after, and
# the closest counts, so that a repeated or dropped picture does not shift the rest.
# Prints "psnr_y ssim_y shifted_pictures pictures".
compare() {
  local name="$1" dir="$2" file="$3"; shift 3
  local parts; parts=$(ls "$dir"/VIDEO_TS/VTS_01_*.VOB | paste -sd'|')
  local scale="scale=720:$(height_of "$name"):flags=bicubic,format=yuv420p"
  local st="$work/stats"
  rm -f "$st".*
  local shift1="trim=start_frame=1,setpts=PTS-STARTPTS"
  ffmpeg -nostdin -v error \
    -f yuv4mpegpipe -i <(ffmpeg -nostdin -v error -i "concat:$parts" -an -pix_fmt yuv420p -fps_mode passthrough -f yuv4mpegpipe -) \
    -f yuv4mpegpipe -i <(ffmpeg -nostdin -v error -i "$file" -an -vf "$scale" "$@" -f yuv4mpegpipe - 2>/dev/null) \
    -lavfi "[0:v]settb=1/25,setpts=N,split=6[d0][d1][d2][e0][e1][e2];[1:v]settb=1/25,setpts=N,split=6[r0][r1][r2][q0][q1][q2];
[r1]$shift1[r1s];[d2]$shift1[d2s];[q1]$shift1[q1s];[e2]$shift1[e2s];
[d0][r0]psnr=shortest=1:stats_file=$st.p0[o0];[d1][r1s]psnr=shortest=1:stats_file=$st.p1[o1];[d2s][r2]psnr=shortest=1:stats_file=$st.p2[o2];
[e0][q0]ssim=shortest=1:stats_file=$st.s0[o3];[e1][q1s]ssim=shortest=1:stats_file=$st.s1[o4];[e2s][q2]ssim=shortest=1:stats_file=$st.s2[o5]" \
    -map '[o0]' -map '[o1]' -map '[o2]' -map '[o3]' -map '[o4]' -map '[o5]' -f null -
  # Disc picture j (from 0): offset 0 is line j+1 of p0/s0, the next source picture line
  # j+1 of p1/s1, the one before line j of p2/s2.
  awk '
    function val(line, key,   i, f, n) { n = split(line, f, " "); for (i = 1; i <= n; i++) if (index(f[i], key) == 1) return substr(f[i], length(key) + 1); return "" }
    FNR == 1 { file++ }
    { n = val($0, "n:") + 0; if (file <= 3) m[file, n] = val($0, "mse_y:") + 0; else y[file - 3, n] = val($0, "Y:") + 0; if (file == 1 && n > last) last = n }
    END {
      for (j = 0; j < last; j++) {
        best = 1; bm = m[1, j + 1]
        if (((2, j + 1) in m) && m[2, j + 1] < bm) { best = 2; bm = m[2, j + 1] }
        if (j > 0 && ((3, j) in m) && m[3, j] < bm) { best = 3; bm = m[3, j] }
        sm += bm; ss += y[best, (best == 3) ? j : j + 1]; shifted += (best != 1); count++
      }
      if (!count) { print "nan nan 0 0"; exit }
      mse = sm / count
      printf "%.3f %.5f %d %d\n", (mse > 0) ? 10 * log(255 * 255 / mse) / log(10) : 99, ss / count, shifted, count
    }' "$st.p0" "$st.p1" "$st.p2" "$st.s0" "$st.s1" "$st.s2"
}

# Our disc made to the peer's size: the target is corrected once from a first run (the
# video takes 0.96 of the budget). Then the same target with one thread, which shows
# what the threads cost in quality.
quality_of() {
  local name="$1" file="$2" peer_dir="$3"
  local want; want=$(vob_bytes "$peer_dir")
  local target first got
  target=$(awk -v b="$want" 'BEGIN { printf "%.4f", b / 1048576 }')
  run_ours "$name" "$file" "$work/q-ours" --target-mb "$target" >/dev/null
  first=$(vob_bytes "$work/q-ours")
  target=$(awk -v t="$target" -v w="$want" -v g="$first" 'BEGIN { printf "%.4f", t + (w - g) / 1048576 / 0.96 }')
  run_ours "$name" "$file" "$work/q-ours" --target-mb "$target" >/dev/null
  got=$(vob_bytes "$work/q-ours")
  echo "$name ours $got $(compare "$name" "$work/q-ours" "$file" -fps_mode passthrough)" >>"$quality"
  # The same with the encoder (and decoder and scaler) on one thread.
  run_ours "$name" "$file" "$work/q-ours" --target-mb "$target" --threads 1 >/dev/null
  got=$(vob_bytes "$work/q-ours")
  echo "$name ours-1t $got $(compare "$name" "$work/q-ours" "$file" -fps_mode passthrough)" >>"$quality"
  echo "$name peer $want $(compare "$name" "$peer_dir" "$file" -r "$(rate_of "$name")")" >>"$quality"
}

# ---- the runs ----

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "load average at the start: $load_start"
for name in $inputs; do
  for len in $lengths; do
    file=$(input_file "$name" "$len")
    for r in $(seq 1 "$repeats"); do
      # Alternate which side goes first, so that neither always meets the same load.
      if [ $((r % 2)) = 1 ]; then order="ours peer"; else order="peer ours"; fi
      for side in $order; do
        if [ "$side" = ours ]; then m=$(run_ours "$name" "$file" "$work/ours"); else m=$(run_peer "$name" "$file" "$work/peer"); fi
        echo "$name $len $side $r $m" >>"$results"
        printf '%-11s %4s s  %-4s run %d: %s s wall, %s s CPU, %s KiB peak\n' "$name" "$len" "$side" "$r" $m
      done
    done
    if [ "$len" = "$quality_length" ]; then quality_of "$name" "$file" "$work/peer"; fi
    rm -rf "$work/ours" "$work/peer" "$work/q-ours"
  done
done
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- summary ----

echo
echo "load average at the start: $load_start; at the end: $load_end"
echo "ratios ours/peer, min / median / max over $repeats run(s); times are medians in seconds, peaks in MiB"
printf '%-11s %5s | %7s %7s  %-17s | %-17s | %7s %7s  %-17s\n' input len "ours s" "peer s" "wall ratio" "CPU ratio" "ours MB" "peer MB" "peak ratio"
awk -v inputs="$inputs" -v lengths="$lengths" '
  function med(a, n,   i, j, t) { for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
                                  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  function mmm(a, n,   m) { m = med(a, n); return sprintf("%.2f / %.2f / %.2f", a[1], m, a[n]) }
  { k = $1 " " $2 " " $4; w[$3, k] = $5; c[$3, k] = $6; p[$3, k] = $7; reps[$1 " " $2] = ($4 > reps[$1 " " $2] ? $4 : reps[$1 " " $2]) }
  END {
    ni = split(inputs, I, " "); nl = split(lengths, L, " ")
    for (x = 1; x <= ni; x++) {
      all = 0
      for (y = 1; y <= nl; y++) {
        key = I[x] " " L[y]; n = reps[key]; if (!n) continue
        for (r = 1; r <= n; r++) {
          kk = key " " r
          wr[r] = w["ours", kk] / w["peer", kk]; cr[r] = c["ours", kk] / c["peer", kk]; pr[r] = p["ours", kk] / p["peer", kk]
          wo[r] = w["ours", kk]; wp[r] = w["peer", kk]; po[r] = p["ours", kk] / 1024; pp[r] = p["peer", kk] / 1024
          allw[++all] = wr[r]
        }
        printf "%-11s %5s | %7.2f %7.2f  %-17s | %-17s | %7.1f %7.1f  %-17s\n", I[x], L[y], med(wo, n), med(wp, n), mmm(wr, n), mmm(cr, n), med(po, n), med(pp, n), mmm(pr, n)
        peak_ours[I[x], y] = med(po, n); peak_peer[I[x], y] = med(pp, n)
      }
      if (all) { walls[x] = med(allw, all); have[x] = 1 }
    }
    print ""
    print "goals"
    for (x = 1; x <= ni; x++) {
      if (!have[x]) continue
      printf "  %-11s median wall ratio %.2f (goal below 0.80): %s\n", I[x], walls[x], walls[x] < 0.8 ? "met" : "NOT met"
      first = 0; last = 0
      for (y = 1; y <= nl; y++) if ((I[x], y) in peak_ours) { if (!first) first = y; last = y }
      if (first && last != first) {
        g = peak_ours[I[x], last] / peak_ours[I[x], first]
        printf "  %-11s peak at %s s / at %s s: %.2f (goal within 10 %%): %s\n", I[x], L[last], L[first], g, (g <= 1.1 && g >= 0.9) ? "met" : "NOT met"
      }
      if (last) printf "  %-11s peak at %s s: ours %.1f MiB, peer %.1f MiB (goal not above): %s\n", I[x], L[last], peak_ours[I[x], last], peak_peer[I[x], last], peak_ours[I[x], last] <= peak_peer[I[x], last] ? "met" : "NOT met"
    }
  }' "$results"

if [ -s "$quality" ]; then
  echo
  echo "quality against the source at equal size ($quality_length s inputs; luma)"
  printf '%-11s %-7s %12s %10s %9s  %s\n' input side "VOB bytes" "PSNR-Y dB" "SSIM-Y" "pictures matched to a neighbour"
  awk '{ printf "%-11s %-7s %12d %10.3f %9.5f  %d of %d\n", $1, $2, $3, $4, $5, $6, $7 }' "$quality"
  awk -v inputs="$inputs" '{ v[$1, $2] = $4; s[$1, $2] = $3 }
       END { n = split(inputs, I, " ")
             for (x = 1; x <= n; x++) { i = I[x]; if (!((i, "ours") in v)) continue
               d = v[i, "ours"] - v[i, "peer"]
               printf "  %-11s PSNR-Y ours - peer %+.3f dB, size ours/peer %.3f (goal at least -0.1 dB): %s\n", i, d, s[i, "ours"] / s[i, "peer"], (d >= -0.1) ? "met" : "NOT met"
               printf "  %-11s PSNR-Y ours - ours on one thread %+.3f dB, size %.3f\n", i, v[i, "ours"] - v[i, "ours-1t"], s[i, "ours"] / s[i, "ours-1t"] } }' "$quality"
fi
