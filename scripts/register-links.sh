#!/usr/bin/env bash
# Makes a built viewer this user's handler of qorbo: links, without root: a desktop
# file in $XDG_DATA_HOME/applications (default ~/.local/share/applications) whose Exec
# is the viewer's absolute path, the default handler of x-scheme-handler/qorbo
# (xdg-mime, in $XDG_CONFIG_HOME/mimeapps.list), and the desktop database of that
# folder. Idempotent: one line when it changed something, none when all was in place.
#
#   scripts/register-links.sh [VIEWER]    (default: build/bin/xlumo of this tree)
#   scripts/register-links.sh --remove    (undoes it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
home=${HOME:?HOME is not set}
apps=${XDG_DATA_HOME:-$home/.local/share}/applications
mimeapps=${XDG_CONFIG_HOME:-$home/.config}/mimeapps.list
name=xlumo.desktop
file=$apps/$name
scheme=x-scheme-handler/qorbo

refresh_database() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" 2>/dev/null || true
  fi
}

if [ "${1:-}" = "--remove" ]; then
  changed=
  if [ -f "$file" ]; then
    rm -f "$file"
    refresh_database
    changed=1
  fi
  if grep -qx "$scheme=$name;\?" "$mimeapps" 2>/dev/null; then
    sed -i "\\|^$scheme=$name;\\?\$|d" "$mimeapps"
    changed=1
  fi
  [ -z "$changed" ] || echo "register-links: qorbo: links no longer open xLumo ($file removed)"
  exit 0
fi

viewer=$(realpath -m -- "${1:-$root/build/bin/xlumo}")
if [ ! -x "$viewer" ]; then
  echo "register-links: no viewer at $viewer (build it first)" >&2
  exit 1
fi
# No desktop file can hold a line break; a "%" GLib takes for the program's own name.
case $viewer in
  *$'\n'* | *$'\r'* | *%*) echo "register-links: a desktop file cannot name $viewer" >&2; exit 1 ;;
esac

# The Exec value: a plain path as it is (as xdg-open reads it); one with a character
# that the desktop-entry rules reserve in quotes, escaped for them and then as a string.
exec_path=$viewer
case $viewer in *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]*)
  exec_path=${viewer//\\/\\\\}
  exec_path=${exec_path//\"/\\\"}
  exec_path=${exec_path//\`/\\\`}
  exec_path=${exec_path//\$/\\\$}
  exec_path=\"${exec_path//\\/\\\\}\" ;;
esac

desktop=
while IFS= read -r line || [ -n "$line" ]; do
  [[ $line == Exec=* ]] && line="Exec=$exec_path %u"
  desktop+=$line$'\n'
done <"$root/data/xlumo.desktop"

changed=
mkdir -p "$apps"
if [ ! -f "$file" ] || [ "$(cat "$file"; echo .)" != "$desktop." ]; then
  printf '%s' "$desktop" >"$file.tmp"
  mv "$file.tmp" "$file"
  refresh_database
  changed=1
fi
# The query would also name a desktop file that only lists the scheme: the default is
# looked up where xdg-mime writes it.
if ! grep -qx "$scheme=$name;\?" "$mimeapps" 2>/dev/null; then
  xdg-mime default "$name" "$scheme"
  changed=1
fi
[ -z "$changed" ] ||
  echo "register-links: qorbo: links now open $viewer ($file; undo: scripts/register-links.sh --remove)"
