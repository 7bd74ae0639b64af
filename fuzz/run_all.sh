#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) and runs
# each in turn for SECONDS (default 600) on one core, then prints one line per target.
#
#   fuzz/run_all.sh [SECONDS] [TARGET...]
#
# Build and corpora live in build-fuzz/ (corpus/<target>, seeded by make_corpus.sh on first use);
# a crash, hang or leak leaves its input in build-fuzz/artifacts/<target>/ and the log beside it.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
shift || true
build="$root/build-fuzz"
all=(fuzz_entry_file fuzz_racer_file fuzz_results fuzz_forecast_check fuzz_settings fuzz_archive fuzz_archive_member fuzz_download_accept fuzz_model fuzz_history)
targets=("$@")
[ $# -eq 0 ] && targets=("${all[@]}")

cmake -S "$root" -B "$build" -G Ninja -DAQ_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
ninja -C "$build" -j1 gen_raceday "${targets[@]}" >/dev/null || exit 1
[ -d "$build/corpus" ] || "$root/fuzz/make_corpus.sh" "$build" >/dev/null || exit 1

# Longest input each target mutates: a few venue blocks, a racer file of a few dozen records, a
# model of a few trees, an archive of a venue block or two.
max_len() {
    case "$1" in
        fuzz_entry_file|fuzz_results|fuzz_history) echo 32768 ;;
        fuzz_forecast_check) echo 131072 ;;
        fuzz_racer_file) echo 16384 ;;
        fuzz_archive) echo 32768 ;;
        # Small archives: a whole-day archive decoded, extracted and read back costs a hundred times
        # a small one, and the rules are the same for both.
        fuzz_archive_member|fuzz_download_accept) echo 4096 ;;
        fuzz_model) echo 16384 ;;
        *) echo 4096 ;;
    esac
}

status=0
summary=()
for t in "${targets[@]}"; do
    name="${t#fuzz_}"
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    log="$artifacts/fuzz.log"
    echo "== $t: ${seconds}s"
    # -jobs=1 runs the fuzzer in one worker process whose output goes to fuzz-0.log in the cwd.
    (cd "$artifacts" && rm -f fuzz-0.log &&
        "$build/$t" -workers=1 -jobs=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" \
            >/dev/null 2>&1)
    cp "$artifacts/fuzz-0.log" "$log" 2>/dev/null
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    found=$(ls "$artifacts" | grep -cE '^(crash|timeout|leak|oom|slow-unit)-' || true)
    files=$(ls "$corpus" | wc -l)
    summary+=("$(printf '%-22s %6ss  execs %-10s corpus %-6s findings %s' "$t" "$seconds" "${execs:-?}" "$files" "$found")")
    [ "$found" -eq 0 ] || status=1
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5
done
echo
printf '%s\n' "${summary[@]}"
exit $status
