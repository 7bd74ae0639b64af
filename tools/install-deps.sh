#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test and run, and those named on the
# command line (a script that alone needs a package names it: tools/build-deb.sh).
set -euo pipefail
PKGS=(cmake ninja-build g++ pkg-config
      qt6-base-dev qt6-svg-dev libgl-dev
      libarchive-dev nlohmann-json3-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      fonts-ipafont-mincho fonts-ipafont-gothic
      qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
      libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libxgboost-dev
      libxml2-dev
      poppler-utils xvfb xauth time
      "$@")
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
