#!/usr/bin/env bash
# Starts Aquaprognosis in its own data folder, $XDG_DATA_HOME/aquaprog (by default
# ~/.local/share/aquaprog), created on first use. The program keeps its settings file and its
# temporary files in the folder it starts in, so it must never start in the home folder.
#
# The program is looked for in $AQUAPROG, beside this script, in ../build/ from it, then on PATH.
set -euo pipefail

base="${XDG_DATA_HOME:-}"
case "$base" in /*) ;; *) base="$HOME/.local/share" ;; esac  # the XDG rule: only absolute paths count
data="$base/aquaprog"
mkdir -p "$data"

here="$(cd "$(dirname "$(readlink -f "$0")")" && pwd)"
prog="${AQUAPROG:-}"
if [ -z "$prog" ]; then
  for candidate in "$here/aquaprog" "$here/../build/aquaprog"; do
    if [ -x "$candidate" ]; then prog="$candidate"; break; fi
  done
fi
if [ -z "$prog" ]; then prog="$(command -v aquaprog || true)"; fi
if [ -z "$prog" ] || [ ! -x "$prog" ]; then
  echo "aquaprog was not found (set AQUAPROG to the program's path)." >&2
  exit 1
fi
prog="$(readlink -f "$prog")"

cd "$data"
exec "$prog" "$@"
