#!/usr/bin/env bash
# Fetches one Debian source package (the .dsc and the archives it names) into the cache's
# downloads folder through a private apt configuration with a deb-src entry, so the machine's
# own sources list (which has none) stays as it is. Prints the path of the .dsc; a package
# already fetched is not fetched again.
#   tools/windows/debian-source.sh <package> <version>
# Environment: QUILLVANE_CACHE (default ~/.cache/quillvane).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 <package> <version>" >&2; exit 2; }
package=$1
version=$2
cache=${QUILLVANE_CACHE:-$HOME/.cache/quillvane}
downloads="$cache/downloads"
apt="$cache/apt"
# The .dsc is named after the version without its epoch.
dsc="$downloads/${package}_${version#*:}.dsc"
if [ -f "$dsc" ]; then
    echo "$dsc"
    exit 0
fi

mkdir -p "$downloads" "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
cat >"$apt/sources/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_options=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt/sources"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
# apt's download user cannot write into a private folder of another user's home.
[ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update -qq >&2
(cd "$downloads" && apt-get "${apt_options[@]}" source --download-only "$package=$version" >&2)
[ -f "$dsc" ] || { echo "apt-get source did not leave $dsc" >&2; exit 1; }
echo "$dsc"
