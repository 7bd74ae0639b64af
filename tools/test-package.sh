#!/usr/bin/env bash
# The package's check (CI): builds the Debian package (tools/build-deb.sh), installs it into this
# machine with apt-get, runs the installed programs on a test day and removes the package again,
# also when a check fails. Says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
started=$SECONDS
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if dpkg-query -W -f='${Status}' aquaprognosis 2>/dev/null | grep -q "install ok installed"; then
  echo "aquaprognosis is installed on this machine already; this check installs and removes its own." >&2
  exit 1
fi

deb="$(bash tools/build-deb.sh | tail -n 1)"
built=$SECONDS
build="$(dirname "$deb")"

work="$(mktemp -d)"
cleanup() {
  $SUDO apt-get remove -y -q aquaprognosis >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -q "$root/$deb"

fail() { echo "package check: $*" >&2; exit 1; }

[ "$(command -v aquaprog-batch)" = /usr/bin/aquaprog-batch ] || fail "aquaprog-batch is not /usr/bin/aquaprog-batch"
[ "$(command -v aquaprog)" = /usr/bin/aquaprog ] || fail "aquaprog is not /usr/bin/aquaprog"

# The forecast of the real test day, from a folder far from the sources and the build: the same
# bytes as the program of the build folder writes.
day="$root/tests/data/real"
mkdir "$work/installed" "$work/built"
(cd "$work/installed" && aquaprog-batch forecast "$day/b240401.lzh" -o AP240401.TXT --fan "$day/fan2210_excerpt_11rec.cp932.txt") \
  || fail "the installed aquaprog-batch forecast failed"
(cd "$work/built" && "$root/$build/aquaprog-batch" forecast "$day/b240401.lzh" -o AP240401.TXT --fan "$day/fan2210_excerpt_11rec.cp932.txt") \
  || fail "the built aquaprog-batch forecast failed"
[ -s "$work/installed/AP240401.TXT" ] || fail "the installed forecast file is empty"
cmp "$work/installed/AP240401.TXT" "$work/built/AP240401.TXT" || fail "the installed forecast differs from the built one"

# The companion program and the shipped model, from their installed folders.
(cd "$work" && aquaprog-batch history "$root/tests/data/history" -o h.db >/dev/null) || fail "the installed history command failed"
(cd "$work" && aquaprog-batch card "$root/tests/data/history/b230603.lzh" --venue 7 --race 1 --history h.db > card.json) \
  || fail "the installed card with the shipped model failed"
grep -q '"available": *true' "$work/card.json" || fail "the installed card has no model forecast: $(cat "$work/card.json")"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
said="$(cd "$work" && QT_QPA_PLATFORM=offscreen aquaprog --version)" || fail "aquaprog --version failed"
[ "$said" = "Aquaprognosis $version" ] || fail "aquaprog --version said: $said"

echo "package check passed: $(basename "$deb") built in $((built - started)) s, checked in $((SECONDS - built)) s"
