#!/usr/bin/env bash
# Makes a built viewer the handler of qorbo: links. For this user, without root: a
# desktop file in $XDG_DATA_HOME/applications (default ~/.local/share/applications)
# whose Exec is the viewer's absolute path, the default handler of
# x-scheme-handler/qorbo (xdg-mime, in $XDG_CONFIG_HOME/mimeapps.list), and the desktop
# database of that folder. With --system, for every user of the machine (as root): the
# desktop file in /usr/share/applications, the default in /etc/xdg/mimeapps.list, and
# the database of that folder; DESTDIR, when set, is put in front of both paths.
# Idempotent: one line when it changed something, none when all was in place.
#
#   scripts/register-links.sh [--system] [VIEWER]   (default: build/bin/xlumo of this tree)
#   scripts/register-links.sh [--system] --remove   (undoes it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=xlumo.desktop
scheme=x-scheme-handler/qorbo

system=
if [ "${1:-}" = "--system" ]; then
  system=1
  shift
fi
if [ -n "$system" ]; then
  apps=${DESTDIR:-}/usr/share/applications
  mimeapps=${DESTDIR:-}/etc/xdg/mimeapps.list
  undo="scripts/register-links.sh --system --remove"
else
  home=${HOME:?HOME is not set}
  apps=${XDG_DATA_HOME:-$home/.local/share}/applications
  mimeapps=${XDG_CONFIG_HOME:-$home/.config}/mimeapps.list
  undo="scripts/register-links.sh --remove"
fi
file=$apps/$name

refresh_database() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" 2>/dev/null || true
  fi
}

# The system-wide list with our default in its [Default Applications] section, in place
# of another default of the scheme; the other lines as they were.
system_list() {
  { [ ! -f "$mimeapps" ] || cat "$mimeapps"; } | awk -v key="$scheme=" -v line="$scheme=$name;" '
    /^\[/ { if (section && !done) { print line; done = 1 } section = ($0 == "[Default Applications]") }
    section && index($0, key) == 1 { if (!done) print line; done = 1; next }
    { print }
    END { if (!done) { if (!section) print "[Default Applications]"; print line } }'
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
if [ -n "$system" ]; then
  if ! mkdir -p "$apps" "$(dirname "$mimeapps")" 2>/dev/null || [ ! -w "$apps" ] || [ ! -w "$(dirname "$mimeapps")" ]; then
    echo "register-links: cannot write to $apps and $(dirname "$mimeapps") (--system needs root)" >&2
    exit 1
  fi
fi

viewer=$(realpath -m -- "${1:-$root/build/bin/xlumo}")
if [ ! -x "$viewer" ]; then
  echo "register-links: no viewer at $viewer (build it first)" >&2
  exit 1
fi
# Every user starts the viewer: each folder on its way must let others in.
if [ -n "$system" ]; then
  part=$viewer
  while [ "$part" != / ]; do
    if [ -z "$(find "$part" -maxdepth 0 -perm -o+x)" ]; then
      echo "register-links: other users cannot run $viewer ($part is closed to them)" >&2
      break
    fi
    part=$(dirname "$part")
  done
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
  [ -z "$system" ] || chmod 0644 "$file.tmp"
  mv "$file.tmp" "$file"
  refresh_database
  changed=1
fi
if [ -n "$system" ]; then
  list=$(system_list; echo .)
  if [ ! -f "$mimeapps" ] || [ "$(cat "$mimeapps"; echo .)" != "$list" ]; then
    printf '%s' "${list%.}" >"$mimeapps.tmp"
    chmod 0644 "$mimeapps.tmp"
    mv "$mimeapps.tmp" "$mimeapps"
    changed=1
  fi
# The query would also name a desktop file that only lists the scheme: the default is
# looked up where xdg-mime writes it.
elif ! grep -qx "$scheme=$name;\?" "$mimeapps" 2>/dev/null; then
  xdg-mime default "$name" "$scheme"
  changed=1
fi
[ -z "$changed" ] || echo "register-links: qorbo: links now open $viewer ($file; undo: $undo)"
