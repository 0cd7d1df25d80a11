#!/usr/bin/env bash
# Keeps the library stack one-way: a folder may include headers only of the folders below it.
#   tools/check-layers.sh          fails, naming each offending line, when an include runs back up
#   tools/check-layers.sh --dot    prints the folder include graph as Graphviz, for a look
set -euo pipefail
cd "$(dirname "$0")/.."

# What each library may include besides itself. The plugin reaches the window only through
# plugin/PluginUi.h, which the app implements, so it may not include window/ either.
declare -A allowed=(
    [streamdeck]=""
    [api]=""
    [window]="api resources"
    [plugin]="streamdeck api"
    [app]="streamdeck api window plugin resources"
)
layers=(streamdeck api window plugin app)

edges() {
    local from=$1
    grep -HnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' "$from"/*.h "$from"/*.cpp 2>/dev/null |
        sed -E 's/^([^:]+):([0-9]+):.*"([a-z]+)\/$/\1:\2 \3/' || true
}

if [ "${1:-}" = "--dot" ]; then
    echo "digraph layers {"
    echo "  rankdir=BT; node [shape=box, fontname=Helvetica];"
    for from in "${layers[@]}"; do
        edges "$from" | awk -v f="$from" '$2 != f { print "  \"" f "\" -> \"" $2 "\";" }' | sort -u
    done
    echo "}"
    exit 0
fi

status=0
for from in "${layers[@]}"; do
    while read -r where to; do
        [ -n "$to" ] || continue
        [ "$to" = "$from" ] && continue
        if [[ " ${allowed[$from]} " != *" $to "* ]]; then
            echo "$where: $from/ may not include $to/ (allowed: ${allowed[$from]:-none})"
            status=1
        fi
    done < <(edges "$from")
done
[ $status -eq 0 ] && echo "layers: every include runs down the stack"
exit $status
