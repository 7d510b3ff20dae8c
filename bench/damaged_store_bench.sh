#!/usr/bin/env bash
# How long the program takes from its start to its end when its settings store holds many
# lines it does not understand (key lines with doubled backslashes, each with a value): for
# every count it writes such a store, starts the program offscreen as an unattended run with
# nothing to convert (it reads the store, starts up, refuses the missing file and ends), and
# prints the time and how many lines the crash file and the log file got. A count of 0 is the
# good store to compare with.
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
printf '%10s %10s %10s\n' 'bad lines' seconds 'log lines'
for n in "${counts[@]}"; do
  rm -rf -- "$work/config" "$work/data" "$work/run"
  mkdir -p "$work/config/KVU" "$work/run"
  chmod 700 "$work/run"
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVU\\Orvandel\\settings]\n'
    printf '"Gen_Workingfolder"="%s"\n"Burn_On_Dvd"="FALSE"\n"Gen_CheckForUpdate"="FALSE"\n\n' "$work/out"
    for ((k = 1; k <= n; k++)); do
      printf '[HKEY_CURRENT_USER\\\\Software\\\\Junk\\\\K%d]\n"V"=dword:00000001\n\n' "$k"
    done
  } > "$work/config/KVU/registry.reg"
  start=$(date +%s.%N)
  env XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orvandel-bench \
    "$program" -auto TRUE -close "$work/missing.avi" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  lines=$(cat "$work"/data/Kvu/*.log 2>/dev/null | wc -l)
  printf '%10d %10.2f %10d\n' "$n" "$(echo "$end - $start" | bc)" "$lines"
done
