#!/usr/bin/env bash
# Installs every Debian package that xLumo builds, tests and benchmarks with.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libdcmtk-dev dcmtk libgdcm-tools
  libxerces-c-dev zlib1g-dev libloki-dev liblog4cplus-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libxcb1-dev libxcb-xtest0-dev
  libcurl4-openssl-dev libssl-dev libcups2-dev cups-daemon cups-client poppler-utils
  fonts-liberation fonts-dejavu-core fonts-noto-cjk fontconfig libfontconfig-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth locales xdotool x11-xkb-utils x11-xserver-utils xdg-utils libglib2.0-bin desktop-file-utils x11-utils openbox
  nginx
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
