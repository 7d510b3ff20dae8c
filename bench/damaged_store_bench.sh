#!/usr/bin/env bash
# How long an unattended job takes when its settings store holds many lines under keys that are
# not the program's: for every count it writes a store with that many such keys, each with a
# value, once as lines the store does not understand (key lines with doubled backslashes) and
# once as good lines, runs the program offscreen on a 1 s clip (-file CLIP -auto TRUE -close:
# it reads the store, converts, writes the job status into the store and ends), and prints the
# time, the exit code and how many lines the crash file and the log file got. A count of 0 is
# the store with the settings alone.
# Usage: bench/damaged_store_bench.sh [COUNT...]   (default 0 2000 20000)
# ORV_BUILD_DIR picks the build.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORV_BUILD_DIR:-$root/build}"
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(0 2000 20000)

. "$root/bench/build_target.sh"
orv_build_target orvandel
program="$build/app/orvandel"

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 \
  -f lavfi -i sine=frequency=440:duration=1 -c:v mpeg4 -q:v 5 -c:a mp2 -shortest "$work/clip.mp4"

printf '%10s %6s %10s %6s %10s\n' 'lines' kind seconds exit 'log lines'
for n in "${counts[@]}"; do
  for kind in good junk; do
    [ "$n" -gt 0 ] || [ "$kind" = good ] || continue
    sep='\'
    [ "$kind" = good ] || sep='\\'
    rm -rf -- "$work/config" "$work/data" "$work/run" "$work/out"
    mkdir -p "$work/config/KVU" "$work/run" "$work/out"
    chmod 700 "$work/run"
    {
      printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n'
      printf '"Gen_Workingfolder"="%s"\n"Burn_On_Dvd"="FALSE"\n"Gen_CheckForUpdate"="FALSE"\n\n' "$work/out"
      for ((k = 1; k <= n; k++)); do
        printf '[HKEY_CURRENT_USER%sSoftware%sJunk%sK%d]\n"V"=dword:00000001\n\n' "$sep" "$sep" "$sep" "$k"
      done
    } > "$work/config/KVU/registry.reg"
    start=$(date +%s.%N)
    code=0
    env XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
      QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvandel-bench \
      "$program" -file "$work/clip.mp4" -auto TRUE -close >/dev/null 2>&1 || code=$?
    end=$(date +%s.%N)
    lines=$(cat "$work"/data/Kvu/*.log 2>/dev/null | wc -l)
    printf '%10d %6s %10.2f %6d %10d\n' "$n" "$kind" "$(echo "$end - $start" | bc)" "$code" "$lines"
  done
done
