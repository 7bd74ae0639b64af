#!/usr/bin/env bash
# Builds Aquaprognosis and runs it on a generated race day.
#
# The demo lives in its own folder (demo/ beside the sources): the program's settings file
# "AquaProg.ini" and its temporary files go into the folder it starts in, and the race files of the
# day into demo/data/. AQ_BUILD_DIR and AQ_DEMO_DIR choose other folders.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="${AQ_BUILD_DIR:-build}"
demo="${AQ_DEMO_DIR:-demo}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
case "$demo" in /*) ;; *) demo="$root/$demo" ;; esac

bash tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target aquaprog gen_raceday

# A fresh race day: racer statistics, entry and results files, plain and archived.
rm -rf "$demo/data"
mkdir -p "$demo/data"
"$build/gen_raceday" --seed 1 --out "$demo/data"
fan="$(cd "$demo/data" && ls fan*.txt 2>/dev/null | head -n 1 || true)"
if [ -z "$fan" ]; then
  echo "The race-day generator wrote no racer file (fan*.txt) into $demo/data." >&2
  exit 1
fi

# The settings: Shift-JIS, section PATH, folders with their trailing separator.
printf '[PATH]\r\nFanPATH=%s\r\nFanDATA=%s\r\nDataPATH=%s\r\nF_Format=1\r\n' \
  "$demo/data/" "$fan" "$demo/data/" \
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
