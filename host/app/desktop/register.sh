#!/bin/sh
# Registers the application for the current user: desktop entry (the handler of the
# io.omberly.tavrix URL scheme) and icons under $XDG_DATA_HOME, made the scheme's default handler.
# The icons are the ones the build renders beside the executable (icons/hicolor/).
# Usage: host/app/desktop/register.sh /absolute/path/to/tavrix
set -eu
if [ $# -ne 1 ]; then
    echo "usage: $0 EXECUTABLE" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ ! -x "$exe" ]; then
    echo "$0: $exe is not an executable" >&2
    exit 1
fi
case "$exe" in
    *'"'*|*'`'*|*'$'*|*'\'*) echo "$0: unsupported characters in $exe" >&2; exit 1 ;;
esac
data=${XDG_DATA_HOME:-$HOME/.local/share}
id=io.omberly.tavrix
icons=$(dirname "$exe")/icons/hicolor
if [ ! -d "$icons" ]; then
    echo "$0: no icons in $icons; build the host first" >&2
    exit 1
fi
mkdir -p "$data/applications" "$data/icons/hicolor"
# The path goes into the Exec line, quoted only when it holds spaces (some launchers read quoted
# Exec lines wrongly); the characters the desktop-entry format would interpret were refused above.
case "$exe" in
    *[[:space:]]*) exec_path="\"$exe\"" ;;
    *) exec_path=$exe ;;
esac
sed "s|@EXECUTABLE@|$(printf '%s' "$exec_path" | sed 's/[&|]/\\&/g')|" "$here/$id.desktop.in" \
    > "$data/applications/$id.desktop"
cp -R "$icons/." "$data/icons/hicolor/"
if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$data/applications" >/dev/null 2>&1 || true
fi
xdg-mime default "$id.desktop" "x-scheme-handler/$id"
echo "registered $exe as the handler of $id: URLs"
