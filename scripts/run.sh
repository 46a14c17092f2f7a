#!/usr/bin/env bash
# Sets up the machine, builds xLumo (Release, without tests and benchmarks) into build/
# and starts it on a folder: by default on the CT of a sample medium, made once. It
# registers the built viewer as the user's handler of qorbo: links (register-links.sh).
#
#   scripts/run.sh [FOLDER]
#
# The viewer places its windows at desktop coordinates, so it needs an X display
# (X11, or XWayland on a Wayland session).
set -euo pipefail
# A relative FOLDER names one in the caller's folder; one that does not exist goes to
# the viewer all the same, which says so.
folder=
[ $# -eq 0 ] || folder=$(realpath -m -- "$1")
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set); xLumo needs X11 or XWayland." >&2
  exit 1
fi

bash scripts/setup.sh

launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DXLUMO_SANITIZE=OFF -DXLUMO_TESTS=OFF \
  -DXLUMO_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build

if [ ! -d build/sample-medium ]; then
  build/tools/bin/make-sample-medium build/sample-medium.part
  mv build/sample-medium.part build/sample-medium
fi

# The desktop hands qorbo: links (a web portal's) to this build's viewer.
bash scripts/register-links.sh build/bin/xlumo || echo "run.sh: qorbo: links are not registered" >&2

[ -n "$folder" ] || folder=$root/build/sample-medium/CT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
exec build/bin/xlumo "PATH:$folder"
