#!/usr/bin/env bash
# DIR /S of kova-cmd against `find -iname` over the same tree of 100,000 files (10,000 of them
# .mdb or .MDB, in 1,110 folders), each run with a warm cache. The tree is built once under
# bench/cache/ (git-ignored).
#
#   bench/dir_search.sh [BUILD_DIR]     BUILD_DIR holds bin/kova-cmd; default: build
#
# Times with hyperfine when it is installed, else with a plain loop.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
kova_cmd=$build/bin/kova-cmd
[ -x "$kova_cmd" ] || { echo "no $kova_cmd: build the kova-cmd target first" >&2; exit 1; }

cache=bench/cache/dir-search
drive=$cache/C
if [ ! -f "$cache/complete" ]; then
  echo "Building the tree under $drive ..."
  rm -rf "$cache"
  for a in {0..9}; do
    for b in {0..9}; do
      for c in {0..9}; do
        folder="$drive/Area $a/Group$b/set-$c"
        mkdir -p "$folder"
        (cd "$folder" && touch data{00..89}.txt db{0..4}.mdb "Old DB "{5..9}.MDB)
      done
    done
  done
  touch "$cache/complete"
fi

# The search batch as the program writes it, run on drive C = the tree.
batch=$cache/KOVA_DIR.BAT
printf '@echo on\r\nrem KOVA_DIR.BAT\r\nC:\r\nDIR C:\\*.mdb /S/V/O-D >C:\\KOVA_DIR.DIR\r\nEXIT\r\n' >"$batch"
export KOVA_DRIVE_C=$drive

"$kova_cmd" /C "$batch" >/dev/null
listed=$(grep -a 'File(s)' "$drive/KOVA_DIR.DIR" | tail -n 1 | awk '{print $1}')
found=$(find "$drive" -iname '*.mdb' | wc -l)
echo "files: $(find "$drive" -type f -not -name KOVA_DIR.DIR | wc -l); kova-cmd lists $listed, find finds $found"

dir_command=("$kova_cmd" /C "$batch")
find_command=(find "$drive" -iname '*.mdb')
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 3 --min-runs 20 --shell=none \
    --command-name 'kova-cmd DIR /S' "${dir_command[*]}" \
    --command-name 'find -iname' "${find_command[*]}"
else
  run() { # NAME COMMAND...: mean wall time of 20 runs after 3 warm-up runs
    local name=$1 total=0 start
    shift
    for _ in {1..3}; do "$@" >/dev/null; done
    for _ in {1..20}; do
      start=$(date +%s%N)
      "$@" >/dev/null
      total=$((total + $(date +%s%N) - start))
    done
    printf '%-18s mean %5d.%d ms over 20 runs\n' "$name" $((total / 20000000)) $((total / 2000000 % 10))
  }
  run 'kova-cmd DIR /S' "${dir_command[@]}"
  run 'find -iname' "${find_command[@]}"
fi
