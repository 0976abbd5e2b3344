#!/bin/sh
# Installs this bundle for the current user, or removes it with --uninstall.
#
#   ./install.sh              install (or replace an earlier per-user installation)
#   ./install.sh --uninstall  remove the installation, its desktop entry and icons
#
# Everything goes under the user's XDG data directory ($XDG_DATA_HOME, else ~/.local/share):
# the application in tavrix/, its desktop entry in applications/ (the handler of the
# io.omberly.tavrix URL scheme), its icons in icons/hicolor/ and its metainfo in metainfo/.
# The application updates this installation itself. Its own data (sign-in, settings) lives
# apart and is kept by --uninstall.
set -eu

id=io.omberly.tavrix
marker=.tavrix-installation
data=${XDG_DATA_HOME:-$HOME/.local/share}
target=$data/tavrix

usage() {
    echo "usage: $0 [--uninstall]" >&2
    exit 2
}

case $# in
    0) action=install ;;
    1) [ "$1" = --uninstall ] || usage; action=uninstall ;;
    *) usage ;;
esac

case "$data" in
    /*) ;;
    *) echo "$0: the data directory ($data) must be an absolute path" >&2; exit 1 ;;
esac
# The path goes into the desktop entry's Exec line; refuse the characters that format interprets.
newline='
'
case "$target" in
    *'"'*|*'`'*|*'$'*|*'\'*|*'%'*|*"$newline"*)
        echo "$0: unsupported characters in $target" >&2; exit 1 ;;
esac

# Files of ours outside the installation: links into it (so updates refresh them) and the entry.
linked_files() {
    (cd "$1" && find share/icons share/metainfo -type f 2>/dev/null | LC_ALL=C sort)
}

remove_links() {
    for file in $(linked_files "$target"); do
        link=$data/${file#share/}
        if [ -L "$link" ]; then
            rm -f "$link"
        fi
    done
}

refresh_caches() {
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database "$data/applications" >/dev/null 2>&1 || true
    fi
    if [ -f "$data/icons/hicolor/index.theme" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
        gtk-update-icon-cache -q -t "$data/icons/hicolor" >/dev/null 2>&1 || true
    fi
}

if [ "$action" = uninstall ]; then
    if [ -e "$target" ] && [ ! -e "$target/$marker" ]; then
        echo "$0: $target is not a Tavrix installation; left as it is" >&2
        exit 1
    fi
    if [ -e "$target" ]; then
        remove_links
        rm -rf "$target"
    fi
    rm -f "$data/applications/$id.desktop"
    # Forget the URL scheme's default handler that pointed at the removed entry.
    mimeapps=${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list
    if [ -f "$mimeapps" ]; then
        sed -i "/^x-scheme-handler\/$id=$id\.desktop;\{0,1\}\$/d" "$mimeapps"
    fi
    refresh_caches
    echo "Tavrix is uninstalled; its data in $data/$id is kept."
    exit 0
fi

source=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$source/$marker" ] || [ ! -x "$source/bin/tavrix" ]; then
    echo "$0: run this from an unpacked Tavrix bundle" >&2
    exit 1
fi
if [ "$source" = "$target" ]; then
    echo "$0: this bundle is already the installation in $target" >&2
    exit 1
fi
if [ -e "$target" ] && [ ! -e "$target/$marker" ]; then
    echo "$0: $target exists and is not a Tavrix installation; move it away first" >&2
    exit 1
fi

# Copy beside the target first and swap it in, so an interrupted install leaves the previous
# installation working.
mkdir -p "$data"
staging=$(mktemp -d "$data/.tavrix.install-XXXXXX")
trap 'rm -rf "$staging"' EXIT
cp -R "$source/." "$staging/"
chmod 755 "$staging"
if [ -e "$target" ]; then
    remove_links
    old=$staging.old
    mv "$target" "$old"
    if ! mv "$staging" "$target"; then
        mv "$old" "$target"
        exit 1
    fi
    rm -rf "$old"
else
    mv "$staging" "$target"
fi
trap - EXIT

for file in $(linked_files "$target"); do
    link=$data/${file#share/}
    mkdir -p "$(dirname "$link")"
    ln -sfn "$target/$file" "$link"
done

# Quoted only when it holds spaces: some launchers read quoted Exec lines wrongly.
exe=$target/bin/tavrix
case "$exe" in
    *[[:space:]]*) exec_path="\"$exe\"" ;;
    *) exec_path=$exe ;;
esac
mkdir -p "$data/applications"
entry=$data/applications/$id.desktop
sed "s|^Exec=[^ ]*|Exec=$(printf '%s' "$exec_path" | sed 's/[&|]/\\&/g')|" \
    "$target/share/applications/$id.desktop" > "$entry.tmp"
mv "$entry.tmp" "$entry"
refresh_caches
if command -v xdg-mime >/dev/null 2>&1; then
    xdg-mime default "$id.desktop" "x-scheme-handler/$id" || true
fi
echo "Tavrix $("$exe" --version | sed 's/^[^ ]* //') is installed in $target."
