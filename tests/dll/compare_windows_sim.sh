#!/usr/bin/env bash
# tovrin-sim.exe with the 64-bit DLL, under Wine, against the Linux simulator with the Linux
# library: every example scenario and a CSV and a map route run must print the same summary
# and write the same JSON and the same trace, byte for byte (the console's CR LF, the output
# folder's name and the JSON's wall-clock seconds aside). Then
# the Windows program on its own: a scenario and its outputs in a folder with a Japanese name,
# named with a drive letter and backslashes.
# Usage: compare_windows_sim.sh LINUX_SIM WINDOWS_SIM   (run from the source tree's root)
# Exits 77 (skipped) when the Windows build or Wine is missing, unless
# TOVRIN_REQUIRE_WINDOWS_DLLS=1.
set -euo pipefail

linux_sim=$1
windows_sim=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../cmake/wine-run

source "$(dirname "$0")/check_helpers.sh"
[ -f "$windows_sim" ] || skip "$windows_sim has not been built (preset windows-x64)"
[ -f "$(dirname "$windows_sim")/tovrin_ats_x64.dll" ] || skip "no tovrin_ats_x64.dll beside $windows_sim"
"$wine_run" --version >/dev/null 2>&1 || skip "Wine is not installed (scripts/deps windows)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one case on both sides: NAME, then the simulator's arguments, where @OUT@ stands for
# the side's output folder.
compare() {
  local name=$1
  shift
  local side args=() status
  for side in linux windows; do
    mkdir -p "$work/$side/$name"
    args=("${@//@OUT@/$work/$side/$name}")
    status=0
    if [ $side = linux ]; then
      "$linux_sim" "${args[@]}" >"$work/$side/$name/stdout" 2>"$work/$side/$name/stderr" || status=$?
    else
      "$wine_run" "$windows_sim" "${args[@]}" >"$work/$side/$name/stdout" \
        2>"$work/$side/$name/stderr" || status=$?
      sed -i 's/\r$//' "$work/$side/$name/stdout" "$work/$side/$name/stderr"
    fi
    echo "$status" >"$work/$side/$name/status"
    # What may differ: the output folder each side was given, and the time each run took.
    sed -i "s|$work/$side/$name|@OUT@|g" "$work/$side/$name/stdout"
    [ ! -f "$work/$side/$name/run.json" ] ||
      sed -i 's/"seconds": [0-9.e+-]*/"seconds": 0/g' "$work/$side/$name/run.json"
  done
  local file
  for file in status stdout run.json trace.csv; do
    if ! cmp -s "$work/linux/$name/$file" "$work/windows/$name/$file"; then
      fail "$name: $file differs between Linux and Windows"
      diff "$work/linux/$name/$file" "$work/windows/$name/$file" | head -20 >&2 || true
    fi
  done
  [ -s "$work/linux/$name/trace.csv" ] || fail "$name: no trace written"
}

for scenario in examples/scenarios/*.toml; do
  name=$(basename "$scenario" .toml)
  compare "$name" "$scenario" --json @OUT@/run.json --trace @OUT@/trace.csv
done
compare route-csv route tests/route/data/example_a.csv --seed 1 --json @OUT@/run.json \
  --trace @OUT@/trace.csv
compare route-map route tests/route/data/map/example_m/example.txt --seed 1 \
  --json @OUT@/run.json --trace @OUT@/trace.csv

# Windows names: a drive letter, backslashes and a Japanese folder, for the scenario, the
# outputs and the plug-in (copied there, so that its own path is Japanese too).
japanese=$work/日本語の路線
mkdir -p "$japanese/出力"
cp examples/scenarios/atc_ato_tasc.toml "$japanese/運転.toml"
cp "$(dirname "$windows_sim")/tovrin_ats_x64.dll" "$japanese/"
winpath() { echo "Z:${1//\//\\}"; }
status=0
"$wine_run" "$windows_sim" "$(winpath "$japanese/運転.toml")" \
  --plugin "$(winpath "$japanese/tovrin_ats_x64.dll")" \
  --json "$(winpath "$japanese/出力/run.json")" --trace "$(winpath "$japanese/出力/trace.csv")" \
  >"$work/japanese.out" 2>&1 || status=$?
[ "$status" = 0 ] || { fail "Japanese folder: exit status $status"; cat "$work/japanese.out" >&2; }
grep -q "運転.toml" "$work/japanese.out" || fail "Japanese folder: the summary does not name 運転.toml"
cmp -s "$japanese/出力/trace.csv" "$work/linux/atc_ato_tasc/trace.csv" ||
  fail "Japanese folder: the trace differs from the Linux run's"
[ -s "$japanese/出力/run.json" ] || fail "Japanese folder: no JSON written"

if [ "$failures" -ne 0 ]; then
  echo "$failures difference(s) between the Windows and the Linux simulator" >&2
  exit 1
fi
echo "tovrin-sim.exe under Wine: $(ls examples/scenarios/*.toml | wc -l) scenarios and two route runs as on Linux; Japanese Windows paths work"
