#!/usr/bin/env bash
# The command-line companion as a whole process: `aquaprog-batch forecast` of a full 24-venue day
# (12 races a venue) with a racer file of 3000 records, beside `iconv -f CP932 -t UTF-8` of the same
# entry file and the bare start of the program (`--help`: loading the program and its libraries);
# then `aquaprog-batch backtest` over a month and a year of generated 12-venue days.
# Wall time and peak memory come from GNU time (`/usr/bin/time -v`); hyperfine, when installed,
# adds its own timing table.
#
#   bash bench/batch_process_bench.sh [BUILD_DIR] [RUNS]     (defaults: build, 10)
#
# Needs aquaprog-batch and gen_raceday built in BUILD_DIR, e.g.
#   ninja -C build aquaprog-batch gen_raceday
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=${2:-10}
BATCH=$BUILD/aquaprog-batch
GEN=$BUILD/gen_raceday
for tool in "$BATCH" "$GEN"; do
  [ -x "$tool" ] || { echo "missing $tool: ninja -C $BUILD aquaprog-batch gen_raceday" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package 'time'; tools/install-deps.sh installs it)" >&2; exit 2; }

# Every file of the runs (inputs, outputs, the program's private folder) lives in a folder in
# memory when /dev/shm is there, as iconv's output goes to /dev/null: the disk's flush of a safely
# written output and the journal of the private folder's entries are the disk's time, not the
# program's (on a busy disk they alone take several milliseconds). BENCH_ON_DISK=1 measures on
# the disk of the system's temporary folder instead.
if [ "${BENCH_ON_DISK:-0}" != 1 ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  WORK=$(mktemp -d -p /dev/shm)
  export TMPDIR=$WORK/tmp
  mkdir "$TMPDIR"
else
  WORK=$(mktemp -d)
fi
trap 'rm -rf "$WORK"' EXIT

# The day: 24 venues; the racer file grown from the generator's records to 3000 (the extra
# records repeat the first ones, which only makes the lookups of their numbers find the first).
"$GEN" --seed 11 --venues 24 --out "$WORK/day"
FAN=$WORK/day/fan2404.txt
RECORDS=$(( $(stat -c %s "$FAN") / 412 ))
{ cat "$FAN"; head -c $(( (3000 - RECORDS) * 412 )) "$FAN"; } > "$WORK/fan3000.txt"
ENTRY=$WORK/day/B240401.TXT
mkdir "$WORK/out"

FORECAST=("$BATCH" forecast "$ENTRY" -o "$WORK/out/AP240401.TXT" --fan "$WORK/fan3000.txt")
"${FORECAST[@]}" 2>/dev/null
RACES=$(LC_ALL=C grep -c -E '^[ 1][0-9]R  ' "$WORK/out/AP240401.TXT" || true)
VENUES=$(LC_ALL=C grep -c -E '^[0-9][0-9]KBGN' "$WORK/out/AP240401.TXT" || true)
echo "day: $VENUES venue blocks, $RACES races; entry file $(stat -c %s "$ENTRY") bytes;" \
     "racer file $(( $(stat -c %s "$WORK/fan3000.txt") / 412 )) records"

# One row: median and fastest wall time and the largest peak resident set over RUNS runs.
measure() {
  local label=$1; shift
  local times=() peak=0
  for _ in $(seq "$RUNS"); do
    # GNU time gives the wall time in hundredths only: the clock around it is finer.
    local start end wall rss
    start=$(date +%s%N)
    /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null 2>/dev/null
    end=$(date +%s%N)
    wall=$(awk -v d=$(( end - start )) 'BEGIN { printf "%.1f", d / 1e6 }')
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt")
    times+=("$wall")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  local sorted median fastest
  sorted=$(printf '%s\n' "${times[@]}" | sort -g)
  median=$(echo "$sorted" | awk '{ a[NR] = $1 } END { printf "%.1f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
  fastest=$(echo "$sorted" | head -n 1)
  printf '| %-44s | %11s | %11s | %14s |\n' "$label" "$median" "$fastest" "$peak"
  LAST_MEDIAN=$median
  LAST_PEAK=$peak
}

# One line of the limits: `figure / reference` beside its limit, "ok" or "OVER".
ratio() {
  local label=$1 figure=$2 reference=$3 limit=$4
  awk -v l="$label" -v f="$figure" -v r="$reference" -v m="$limit" 'BEGIN {
    x = (r > 0) ? f / r : 0
    printf "| %-58s | %7.2fx | limit %5.1fx | %-4s |\n", l, x, m, (x <= m) ? "ok" : "OVER" }'
}
peak_limit() {
  local label=$1 kib=$2 limit_mb=$3
  awk -v l="$label" -v k="$kib" -v m="$limit_mb" 'BEGIN {
    printf "| %-58s | %6.1f MB | limit %4d MB | %-4s |\n", l, k / 1024, m, (k <= m * 1024) ? "ok" : "OVER" }'
}

echo
printf '| %-44s | %11s | %11s | %14s |\n' "process ($RUNS runs each)" "median ms" "fastest ms" "peak RSS KiB"
printf '|%s|%s|%s|%s|\n' "----------------------------------------------" "-------------" "-------------" "----------------"
measure "aquaprog-batch forecast (24 venues, 3000)" "${FORECAST[@]}"
measure "iconv -f CP932 -t UTF-8 (same entry file)" iconv -f CP932 -t UTF-8 "$ENTRY"
measure "aquaprog-batch --help (start only)" "$BATCH" --help

# The real day (18 venues) with a racer file of 1,600 records, each command beside iconv decoding
# the same two files: the forecast (entry file, racer file) and the check (forecast file, results
# file). The check's report and the forecast file go to the work folder above (each write ends
# with the atomic writer's fsync).
REAL=$ROOT/tests/data/real
"$GEN" --seed 12 --venues 6 --out "$WORK/racers" >/dev/null
FAN1600=$WORK/racers/fan2404.txt
REAL_FORECAST=("$BATCH" forecast "$REAL/B240401.TXT" -o "$WORK/out/AP240401.TXT" --fan "$FAN1600")
"${REAL_FORECAST[@]}" 2>/dev/null
REAL_CHECK=("$BATCH" check "$WORK/out/AP240401.TXT" -o "$WORK/out/AR240401.txt" --results "$REAL/K240401.TXT")
measure "forecast, real day, 1,600 racers" "${REAL_FORECAST[@]}"
forecast_ms=$LAST_MEDIAN forecast_peak=$LAST_PEAK
measure "iconv CP932 of its entry and racer files" iconv -f CP932 -t UTF-8 "$REAL/B240401.TXT" "$FAN1600"
forecast_iconv_ms=$LAST_MEDIAN
measure "check, real day" "${REAL_CHECK[@]}"
check_ms=$LAST_MEDIAN check_peak=$LAST_PEAK
measure "iconv CP932 of its forecast and results files" iconv -f CP932 -t UTF-8 "$WORK/out/AP240401.TXT" "$REAL/K240401.TXT"
check_iconv_ms=$LAST_MEDIAN
# Damaged inputs: 32 MiB of nothing but line breaks as the entry file, the results file and the
# forecast file. Each command's peak memory must stay within 64 MB and 8 bytes for every byte of
# its inputs.
BREAKS=$WORK/breaks
mkdir "$BREAKS"
head -c 33554432 /dev/zero | tr '\0' '\n' > "$BREAKS/B240402.TXT"
cp "$BREAKS/B240402.TXT" "$BREAKS/K240401.TXT"
cp "$BREAKS/B240402.TXT" "$BREAKS/AP240402.TXT"
cp "$REAL/K240401.TXT" "$BREAKS/K240402.TXT"
peak_of() {
  /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null 2>/dev/null || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt"
}
bound_kib() {  # 64 MB and 8 bytes per input byte, in KiB
  local bytes=0 f
  for f in "$@"; do bytes=$(( bytes + $(stat -c %s "$f") )); done
  echo $(( 64 * 1024 + bytes * 8 / 1024 ))
}
# A crafted pair whose report is many times the size of its inputs: 20,000 venue blocks of 97
# race lines "01" each, every one answered by a results block with race 1 only.
awk 'BEGIN {
  print "AP" > "'"$BREAKS"'/AP240403.TXT"
  printf "STARTK\n\n\n" > "'"$BREAKS"'/K240403.TXT"
  for (b = 0; b < 20000; b++) {
    printf "01KBGN\nvenue\ntitle\n" > "'"$BREAKS"'/AP240403.TXT"
    for (r = 0; r < 97; r++) print "01" > "'"$BREAKS"'/AP240403.TXT"
    print "01KEND" > "'"$BREAKS"'/AP240403.TXT"
    printf "01KBGN\nx\n" > "'"$BREAKS"'/K240403.TXT"
    for (l = 0; l < 25; l++) print "" > "'"$BREAKS"'/K240403.TXT"
    printf "   1R\n\n\n\n\n\n\n\n\n\n\n\n\n        \230A\222P   1-2     1220     3\n\n01KEND\n" > "'"$BREAKS"'/K240403.TXT"
  }
}'
DAMAGED=$(
  echo
  echo "damaged inputs (32 MiB of line breaks; a crafted pair), peak memory:"
  for run in entry results forecast crafted; do
    case $run in
      entry) files=("$BREAKS/B240402.TXT" "$FAN1600")
             cmd=("$BATCH" forecast "$BREAKS/B240402.TXT" -o "$WORK/out/AP240402.TXT" --fan "$FAN1600") ;;
      results) files=("$WORK/out/AP240401.TXT" "$BREAKS/K240401.TXT")
               cp "$WORK/out/AP240401.TXT" "$BREAKS/AP240401.TXT"
               cmd=("$BATCH" check "$BREAKS/AP240401.TXT" -o "$WORK/out/AR1.txt" --results "$BREAKS/K240401.TXT") ;;
      forecast) files=("$BREAKS/AP240402.TXT" "$BREAKS/K240402.TXT")
                cmd=("$BATCH" check "$BREAKS/AP240402.TXT" -o "$WORK/out/AR2.txt" --results "$BREAKS/K240402.TXT") ;;
      crafted) files=("$BREAKS/AP240403.TXT" "$BREAKS/K240403.TXT")
               cmd=("$BATCH" check "$BREAKS/AP240403.TXT" -o "$WORK/out/AR3.txt" --results "$BREAKS/K240403.TXT") ;;
    esac
    kib=$(peak_of "${cmd[@]}")
    limit=$(bound_kib "${files[@]}")
    label="${cmd[1]} with the $run file of line breaks"
    [ "$run" = crafted ] && label="check of a report 7 times its inputs"
    awk -v l="$label" -v k="$kib" -v m="$limit" 'BEGIN {
      printf "| %-58s | %6.1f MB | limit %4d MB | %-4s |\n", l, k / 1024, m / 1024, (k <= m) ? "ok" : "OVER" }'
  done
)

LIMITS=$(
  echo
  echo "limits (median wall times, peak resident set):"
  ratio "forecast of the real day / iconv of the same files" "$forecast_ms" "$forecast_iconv_ms" 3
  ratio "check of the real day / iconv of the same files" "$check_ms" "$check_iconv_ms" 2
  peak_limit "peak memory of the forecast" "$forecast_peak" 15
  peak_limit "peak memory of the check" "$check_peak" 15
)

# The back-test: a month of 12-venue days (archives only) with the 1,600-record racer file, and a
# year made of the same month's archives under every date of 2023 (the files are re-read each day).
mkdir -p "$WORK/month" "$WORK/year"
for d in $(seq -w 1 30); do
  "$GEN" --seed "$((200 + 10#$d))" --venues 12 --date "2406$d" --finished --out "$WORK/gen"
  mv "$WORK/gen/b2406$d.lzh" "$WORK/gen/k2406$d.lzh" "$WORK/month/"
done
cp "$WORK/gen/fan2404.txt" "$WORK/fan1600.txt"
rm -rf "$WORK/gen"
for day in $(seq 0 364); do
  date=$(date -u -d "2023-01-01 + $day days" +%y%m%d)
  src=$(printf '%02d' $(( day % 30 + 1 )))
  ln "$WORK/month/b2406$src.lzh" "$WORK/year/b$date.lzh"
  ln "$WORK/month/k2406$src.lzh" "$WORK/year/k$date.lzh"
done
MONTH=("$BATCH" backtest "$WORK/month" --from 2024-06-01 --to 2024-06-30 --fan "$WORK/fan1600.txt" -o "$WORK/out/month.csv")
YEAR=("$BATCH" backtest "$WORK/year" --from 2023-01-01 --to 2023-12-31 --fan "$WORK/fan1600.txt" -o "$WORK/out/year.csv")
measure "aquaprog-batch backtest (month, 12 venues)" "${MONTH[@]}"
measure "aquaprog-batch backtest (year, 12 venues)" "${YEAR[@]}"

echo "$LIMITS"
echo "$DAMAGED"

if command -v hyperfine >/dev/null; then
  echo
  hyperfine --warmup 2 --runs "$RUNS" --style basic \
    -n "aquaprog-batch forecast" "$(printf '%q ' "${FORECAST[@]}") 2>/dev/null" \
    -n "iconv CP932" "iconv -f CP932 -t UTF-8 $(printf '%q' "$ENTRY") >/dev/null"
fi
