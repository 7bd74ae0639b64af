#!/usr/bin/env bash
# Builds the Debian package of Aquaprognosis, aquaprognosis_<version>_amd64.deb: a Release build of
# the installed programs in its own folder (build-deb/, or AQ_DEB_BUILD_DIR), `cpack -G DEB` with the
# dependencies computed from the libraries (dpkg-shlibdeps), then checks of the package: lintian
# (no error), the desktop entry and the AppStream metadata. The package's path is the last line of
# the output.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${AQ_DEB_BUILD_DIR:-build-deb}"

# Only this script needs these: dpkg-shlibdeps, lintian and the two validators.
bash tools/install-deps.sh dpkg-dev lintian appstream desktop-file-utils

# The files' dates (changelog, AppStream release) are the last commit's, so a rebuild is the same.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH

# Debian's compiler and linker flags (hardening), as a Debian package is built with; without -g,
# since the package's programs are stripped and no debug package is made.
eval "$(dpkg-buildflags --export=sh)"
CXXFLAGS=" $CXXFLAGS $CPPFLAGS"
export CXXFLAGS="${CXXFLAGS// -g / }"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DAQ_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target aquaprog aquaprog-batch packaging_files
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/aquaprognosis_${version}_amd64.deb"
rm -f "$deb"
(cd "$build" && cpack -G DEB)
if [ ! -f "$deb" ]; then
  echo "cpack made no $deb" >&2
  exit 1
fi

desktop-file-validate "$build/packaging/org.aquaprognosis.Aquaprognosis.desktop"
appstreamcli validate --no-net --explain "$build/packaging/org.aquaprognosis.Aquaprognosis.metainfo.xml"
# lintian: errors fail the build; warnings are shown.
lintian --fail-on error --allow-root --tag-display-limit 0 "$deb"
echo "$deb"
