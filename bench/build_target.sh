# Sourced by the benchmarks: builds one target of the build tree $build (configured when it is
# not yet), quietly; on a failure the build's output goes to the standard error and the script ends.
#   orv_build_target TARGET
orv_build_target() {
  local log
  log="$(mktemp "${TMPDIR:-/tmp}/orv-bench-build-XXXXXX")"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
  fi
  cmake --build "$build" --target "$1" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
  rm -f "$log"
}
