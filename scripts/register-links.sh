#!/usr/bin/env bash
# Makes a built viewer the handler of qorbo: links. For this user, without root: a
# desktop file in $XDG_DATA_HOME/applications (default ~/.local/share/applications)
# whose Exec is the viewer's absolute path, the default handler of
# x-scheme-handler/qorbo (in $XDG_CONFIG_HOME/mimeapps.list), and the desktop database
# of that folder. With --system, for every user of the machine (as root): the desktop
# file in /usr/share/applications, the default in /etc/xdg/mimeapps.list, and the
# database of that folder.
#
# xdg-open without a desktop environment (as browsers call it) takes Exec up to its
# first blank: a viewer whose path has a blank or another character that needs quotes,
# a "%", a line break or bytes that are not UTF-8 is named through a symbolic link of a
# plain path, $XDG_DATA_HOME/xlumo/xlumo (with --system /usr/lib/xlumo/xlumo).
#
# DESTDIR, when set, stages --system for a package: both files go below it, the viewer
# is looked for below it (VIEWER names it as installed), and the database is left to
# the package's own trigger.
#
# The desktop file keeps aside the default that it replaced and the files (with
# --system also the folders) that the registration made; --remove gives that default
# back and deletes those files again, and those folders where they are empty.
# Idempotent: one line when it changed something, none when all was in place.
#
#   scripts/register-links.sh [--system] [VIEWER]   (default: build/bin/xlumo of this tree)
#   scripts/register-links.sh [--system] --remove   (undoes it)
# The options may stand in any order.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=xlumo.desktop
scheme=x-scheme-handler/qorbo
# Other users read what this writes, whatever the caller's umask: folders 0755, files 0644.
umask 022

usage() {
  echo "usage: scripts/register-links.sh [--system] [VIEWER]  or  scripts/register-links.sh [--system] --remove" >&2
  exit 2
}
system= remove= given= named=
for arg in "$@"; do
  case $arg in
    --system) system=1 ;;
    --remove) remove=1 ;;
    -*) usage ;;
    *) [ -z "$named" ] || usage; given=$arg named=1 ;;
  esac
done
[ -z "$remove" ] || [ -z "$named" ] || usage

stage=
if [ -n "$system" ]; then
  stage=${DESTDIR:-}
  apps=$stage/usr/share/applications
  mimeapps=$stage/etc/xdg/mimeapps.list
  links=/usr/lib/xlumo
  undo="scripts/register-links.sh --system --remove"
else
  home=${HOME:?HOME is not set}
  apps=${XDG_DATA_HOME:-$home/.local/share}/applications
  mimeapps=${XDG_CONFIG_HOME:-$home/.config}/mimeapps.list
  links=${XDG_DATA_HOME:-$home/.local/share}/xlumo
  undo="scripts/register-links.sh --remove"
fi
file=$apps/$name
cache=$apps/mimeinfo.cache
ours="$name;"
link=$links/xlumo

# A user's own list may be a link of theirs (a dotfiles manager's): it is written where
# it leads.
[ -n "$system" ] || mimeapps=$(realpath -m -- "$mimeapps")
# The files that this reads and rewrites: a symbolic link in place of one would have
# another file read or written (one of another user's choice, for root); a folder would
# take the new file into it.
for f in "$mimeapps" "$file"; do
  if [ -L "$f" ]; then
    echo "register-links: $f is a symbolic link; it is not followed, nothing changed" >&2
    exit 1
  fi
  if [ -e "$f" ] && [ ! -f "$f" ]; then
    echo "register-links: $f is not a regular file; nothing changed" >&2
    exit 1
  fi
done

temps=()
trap 'rm -f -- "${temps[@]}"' EXIT

# Writes the text to a fresh file of its own beside the target, with the target's mode
# (0644 for a new one), then puts it in place of the target, never into a folder.
write_file() {
  local temp
  temp=$(mktemp "$(dirname "$1")/.$(basename "$1").XXXXXX")
  temps+=("$temp")
  printf '%s' "$2" >"$temp"
  if [ -f "$1" ]; then chmod --reference="$1" -- "$temp"; else chmod 0644 -- "$temp"; fi
  mv -fT -- "$temp" "$1"
}

# A staged package leaves the database to its own trigger.
refresh_database() {
  if [ -z "$stage" ] && command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" 2>/dev/null || true
  fi
}

# The value of the scheme's default in the list (the first in [Default Applications]).
current_default() {
  [ -f "$mimeapps" ] || return 0
  awk -v key="$scheme=" '
    /^\[/ { section = ($0 == "[Default Applications]"); next }
    section && index($0, key) == 1 { print substr($0, length(key) + 1); exit }' "$mimeapps"
}

is_ours() { [ "$1" = "$name" ] || [ "$1" = "$ours" ]; }

# The list with VALUE as the scheme's default in [Default Applications], in place of
# the earlier one (none for an empty VALUE); the other lines as they were.
list_with_default() {
  { [ ! -f "$mimeapps" ] || cat "$mimeapps"; } | key="$scheme=" line="${1:+$scheme=$1}" awk '
    function put() { if (!done && ENVIRON["line"] != "") print ENVIRON["line"]; done = 1 }
    /^\[/ { if (section) put(); section = ($0 == "[Default Applications]") }
    section && index($0, ENVIRON["key"]) == 1 { put(); next }
    { print }
    END { if (!done && ENVIRON["line"] != "") { if (!section) print "[Default Applications]"; print ENVIRON["line"] } }'
  echo .
}

# What the desktop file keeps aside: the default it replaced, the files it made.
kept() {
  [ ! -f "$file" ] || key="X-xLumo-$1=" awk 'index($0, ENVIRON["key"]) == 1 { print substr($0, length(ENVIRON["key"]) + 1); exit }' "$file"
}
replaced=$(kept Replaced)
made=$(kept Made)
made_file() { case ";$made" in *";$1;"*) return 0 ;; esac; return 1; }
unmade() { made=${made/#"$1;"/}; made=${made//";$1;"/;}; }

# Makes the folder and the missing ones above it. With --system the registration keeps
# each one that it made, by its path below the root, for the undo.
make_folder() {
  local dir=$1 missing=()
  while [ ! -d "$dir" ] && [ ! -L "$dir" ]; do
    missing+=("$dir")
    dir=$(dirname "$dir")
  done
  mkdir -p -- "$1" || return 1
  if [ -n "$system" ]; then
    for dir in "${missing[@]}"; do made_file "${dir#"$stage"}/" || made+="${dir#"$stage"}/;"; done
  fi
}

# Removes the folders that the registration made where they are empty, the deepest first.
remove_folders() {
  local dir
  while IFS= read -r dir; do
    rmdir -- "$stage$dir" 2>/dev/null || true
  done < <(tr ';' '\n' <<<"$made" | grep '^/' | LC_ALL=C sort -r)
}

# Removes the link to the viewer and its folder, where the registration made them.
remove_link() {
  if made_file xlumo/xlumo && [ -L "$stage$link" ]; then
    rm -f -- "$stage$link"
    ! made_file xlumo/ || rmdir -- "$stage$links" 2>/dev/null || true
  fi
  unmade xlumo/xlumo
  unmade xlumo/
}

if [ -n "$remove" ]; then
  changed=
  back=
  if is_ours "$(current_default)"; then
    list=$(list_with_default "$replaced")
    list=${list%.}
    # A list the registration made goes once it holds no entry.
    if made_file mimeapps.list && ! grep -q -v -e '^[[:space:]]*$' -e '^\[' -e '^#' <<<"$list"; then
      rm -f -- "$mimeapps"
    else
      write_file "$mimeapps" "$list"
    fi
    back=$replaced
    changed=1
  fi
  remove_link
  if [ -f "$file" ]; then
    rm -f -- "$file"
    refresh_database
    changed=1
  fi
  if made_file mimeinfo.cache && [ -f "$cache" ] && ! grep -q -v -e '^[[:space:]]*$' -e '^\[' "$cache"; then
    rm -f -- "$cache"
  fi
  remove_folders
  if [ -n "$changed" ]; then
    echo "register-links: qorbo: links no longer open xLumo ($file removed${back:+; ${back%;} is their handler again})"
  fi
  exit 0
fi

if [ -n "$stage" ]; then
  case $given in
    /*) ;;
    *) echo "register-links: with DESTDIR, name the viewer by its installed absolute path" >&2; exit 1 ;;
  esac
  # The path as installed: links below the stage are not the machine's.
  viewer=$(realpath -m -s -- "$given")
else
  viewer=$(realpath -m -- "${given:-$root/build/bin/xlumo}")
fi
if [ ! -x "$stage$viewer" ]; then
  echo "register-links: no viewer at $stage$viewer (build it first)" >&2
  exit 1
fi
# Every user starts the viewer: each folder on its way must let others in.
if [ -n "$system" ]; then
  part=$viewer
  while [ "$part" != / ]; do
    if [ -z "$(find "$stage$part" -maxdepth 0 -perm -o+x)" ]; then
      echo "register-links: other users cannot run $viewer ($part is closed to them)" >&2
      break
    fi
    part=$(dirname "$part")
  done
fi

utf8() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; }
# No desktop file can hold a line break or text that is not UTF-8; a "%" GLib takes for
# a field code.
nameable() { case $1 in *$'\n'* | *$'\r'* | *%*) return 1 ;; esac; utf8 "$1"; }
# A path that xdg-open reads as it stands: one that a desktop file can name, with no
# blank, nothing that the desktop-entry rules reserve, no pattern.
plain() { case $1 in *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`\[\]]*) return 1 ;; esac; nameable "$1"; }
# Any other path is named through the link.
via_link=
plain "$viewer" || via_link=1
exec_path=$viewer
[ -z "$via_link" ] || exec_path=$link
if ! nameable "$exec_path"; then
  echo "register-links: a desktop file cannot name $exec_path" >&2
  exit 1
fi
if [ -n "$via_link" ] && { [ -e "$stage$link" ] || [ -L "$stage$link" ]; }; then
  # Its own link is one that it made, or one to this viewer (the desktop file that kept
  # it may have been deleted by hand).
  if [ -L "$stage$link" ] && [ "$(readlink -- "$stage$link")" = "$viewer" ]; then
    made_file xlumo/xlumo || made+="xlumo/xlumo;"
  elif ! made_file xlumo/xlumo || [ ! -L "$stage$link" ]; then
    echo "register-links: $stage$link is in the way (this registration did not make it)" >&2
    exit 1
  fi
fi

if [ -n "$system" ]; then
  if ! make_folder "$apps" 2>/dev/null || ! make_folder "$(dirname "$mimeapps")" 2>/dev/null ||
    [ ! -w "$apps" ] || [ ! -w "$(dirname "$mimeapps")" ]; then
    echo "register-links: cannot write to $apps and $(dirname "$mimeapps") (--system needs root)" >&2
    exit 1
  fi
fi

make_folder "$apps"
relinked=
if [ -z "$via_link" ]; then
  remove_link
else
  make_folder "$(dirname "$stage$links")"
  [ -d "$stage$links" ] || made_file xlumo/ || made+="xlumo/;"
  mkdir -p "$stage$links"
  if [ "$(readlink -- "$stage$link" 2>/dev/null)" != "$viewer" ]; then
    temp=$(mktemp -u "$stage$links/.xlumo.XXXXXX")
    temps+=("$temp")
    ln -s -- "$viewer" "$temp"
    mv -fT -- "$temp" "$stage$link"
    relinked=1
  fi
  made_file xlumo/xlumo || made+="xlumo/xlumo;"
  plain "$link" || echo "register-links: xdg-open cannot start $link (a blank or a reserved character); gio and desktops can" >&2
fi

# The Exec value: a plain path as it is; one with a character that the desktop-entry
# rules reserve in quotes, escaped for them and then as a string.
case $exec_path in *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]*)
  exec_path=${exec_path//\\/\\\\}
  exec_path=${exec_path//\"/\\\"}
  exec_path=${exec_path//\`/\\\`}
  exec_path=${exec_path//\$/\\\$}
  exec_path=\"${exec_path//\\/\\\\}\" ;;
esac

earlier=$(current_default)
if ! is_ours "$earlier"; then
  replaced=$earlier
  [ -f "$mimeapps" ] || made_file mimeapps.list || made+="mimeapps.list;"
fi

desktop=
while IFS= read -r line || [ -n "$line" ]; do
  [[ $line == Exec=* ]] && line="Exec=$exec_path %u"
  desktop+=$line$'\n'
done <"$root/data/xlumo.desktop"
desktop_with_kept() {
  printf '%s' "$desktop"
  [ -z "$replaced" ] || printf 'X-xLumo-Replaced=%s\n' "$replaced"
  [ -z "$made" ] || printf 'X-xLumo-Made=%s\n' "$made"
  echo .
}

changed=$relinked
if [ ! -f "$file" ] || [ "$(cat "$file"; echo .)" != "$(desktop_with_kept)" ]; then
  [ -n "$stage" ] || [ -f "$cache" ] || made_file mimeinfo.cache || made+="mimeinfo.cache;"
  text=$(desktop_with_kept)
  write_file "$file" "${text%.}"
  refresh_database
  changed=1
fi
if ! is_ours "$earlier"; then
  # Written here, not by xdg-mime: it writes through a fixed name beside the list.
  make_folder "$(dirname "$mimeapps")"
  list=$(list_with_default "$ours")
  write_file "$mimeapps" "${list%.}"
  changed=1
fi
[ -z "$changed" ] || echo "register-links: qorbo: links now open $viewer ($file; undo: $undo)"
