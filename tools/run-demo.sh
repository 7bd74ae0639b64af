#!/usr/bin/env bash
# Builds Aquaprognosis and runs it on a generated race day.
#
# The demo lives in its own folder (demo/ beside the sources): the program's settings file
# "AquaProg.ini" and its temporary files go into the folder it starts in, and the race files of the
# day into demo/data/. The days before it (demo/data/history/, official archives only) make the race
# history demo/history.db, which the learned model's panel and the back-test read, so every window
# has something to show on the first start. AQ_BUILD_DIR and AQ_DEMO_DIR choose other folders;
# AQ_DEMO_HISTORY_DAYS the number of days of history (91 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${AQ_BUILD_DIR:-build}"
demo="${AQ_DEMO_DIR:-demo}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
case "$demo" in /*) ;; *) demo="$root/$demo" ;; esac

bash tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target aquaprog aquaprog-batch aquaprog-batch-all gen_raceday

# A fresh race day: racer statistics, entry and results files, plain and archived; and the days
# before it, ridden by the same racers, for the race history.
history_days="${AQ_DEMO_HISTORY_DAYS:-91}"
rm -rf "$demo/data"
mkdir -p "$demo/data"
# A day in June: the racer file the generator writes for it (fan2404) is the one in force then.
"$build/gen_raceday" --seed 1 --out "$demo/data" --date 240603 --history-days "$history_days"
fan="$(cd "$demo/data" && ls fan*.txt 2>/dev/null | head -n 1 || true)"
if [ -z "$fan" ]; then
  echo "The race-day generator wrote no racer file (fan*.txt) into $demo/data." >&2
  exit 1
fi

# The race history of those days, built afresh (the program finds "history.db" in its folder).
rm -f "$demo/history.db" "$demo/history.db-wal" "$demo/history.db-shm" "$demo/history.db-journal"
started=$(date +%s)
"$build/aquaprog-batch" history "$demo/data/history" -o "$demo/history.db"
echo "Race history of $history_days days built in $(( $(date +%s) - started )) s."

# The settings: Shift-JIS, section PATH, folders with their trailing separator; the back-test over
# the history's days and the day, with the racer file of each day's period.
first_day=$(date -d "2024-06-03 - $history_days days" +%Y-%m-%d)
printf '[PATH]\r\nFanPATH=%s\r\nFanDATA=%s\r\nDataPATH=%s\r\nF_Format=1\r\n[BACKTEST]\r\nDataPATH=%s\r\nFrom=%s\r\nTo=%s\r\nFanKind=2\r\nFan=%s\r\n' \
  "$demo/data/" "$fan" "$demo/data/" "$demo/data/" "$first_day" "2024-06-03" "$demo/data/history/" \
  | iconv -f UTF-8 -t CP932 > "$demo/AquaProg.ini.new" \
  || { rm -f "$demo/AquaProg.ini.new"; echo "The demo folder's path cannot be written in Shift-JIS: $demo" >&2; exit 1; }
mv "$demo/AquaProg.ini.new" "$demo/AquaProg.ini"
echo "Demo race day prepared in $demo (racer file $fan)."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "A display is needed to run Aquaprognosis (set DISPLAY, or run it under xvfb-run)." >&2
  exit 1
fi
cd "$demo"
exec "$build/aquaprog"
