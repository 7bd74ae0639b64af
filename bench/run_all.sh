#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one of them, then prints one table of all figures
# beside their baselines (bench/summary.py): the decoding of the same bytes each program measures
# beside itself, and the figures saved in bench/baseline.json.
#
#   bench/run_all.sh [--save-baseline] [--no-batch] [BUILD_DIR]     (default build-bench)
#
# bench/batch_process_bench.sh (the command-line companion as a whole process) and
# main_window_bench (the main window on the offscreen platform) run too when the program can be
# built (Qt installed) and --no-batch is not given. BENCH_REPETITIONS (default 3)
# sets how often each benchmark runs (its median counts); BENCH_JOBS the build's parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
save=()
batch=1
build="$root/build-bench"
for arg in "$@"; do
    case "$arg" in
        --save-baseline) save=(--save-baseline) ;;
        --no-batch) batch=0 ;;
        -*) echo "unknown option $arg" >&2; exit 2 ;;
        *) build="$arg" ;;
    esac
done
jobs="${BENCH_JOBS:-1}"
# Each benchmark runs this often and its median counts: a shared machine is noisy.
repetitions="${BENCH_REPETITIONS:-3}"

gui=OFF
if [ "$batch" = 1 ] && [ -x "$root/bench/batch_process_bench.sh" -o -f "$root/bench/batch_process_bench.sh" ]; then gui=ON; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAQ_BUILD_BENCH=ON -DAQ_BUILD_GUI="$gui" >/dev/null
programs=()
for src in "$root"/bench/*.cpp; do
    p="$(basename "$src" .cpp)"
    # The main window's benchmark needs the windows (Qt), built with the command-line companion.
    [ "$p" = main_window_bench ] && [ "$gui" = OFF ] && continue
    programs+=("$p")
done
targets=("${programs[@]}" gen_raceday)
[ "$gui" = ON ] && targets+=(aquaprog-batch aquaprog-batch-all aquaprog-print)
ninja -C "$build" -j"$jobs" "${targets[@]}" >/dev/null

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for p in "${programs[@]}"; do
    echo "running $p" >&2
    "$build/$p" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
        --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/$p.json" >/dev/null
done
batch_args=()
if [ "$gui" = ON ]; then
    echo "running batch_process_bench.sh" >&2
    bash "$root/bench/batch_process_bench.sh" "$build" 5 > "$out/batch.txt"
    batch_args=(--batch "$out/batch.txt")
fi
python3 "$root/bench/summary.py" "${save[@]}" "${batch_args[@]}" "$out"/*.json
# The whole-process limits, each ratio beside its limit.
[ "$gui" = ON ] && sed -n '/^limits /,/^$/p' "$out/batch.txt"
true
