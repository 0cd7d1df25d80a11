#!/usr/bin/env bash
# The plugin's main job, shown end to end: builds Quillvane, starts the local assistant
# service and a scripted Stream Deck host that launches the real plugin, presses a prompt key
# while a notes window holds a selected paragraph, and saves screenshots of the answer.
# With a display you watch it; without one it runs on a private Xvfb server.
#   tools/demo.sh                    the Quillvane service (the local stand-in)
#   tools/demo.sh --service openai   an OpenAI-compatible service (the stand-in's /v1 API), chosen
#                                    in the global settings as the settings page writes them
set -euo pipefail
cd "$(dirname "$0")/.."

service=quillvane
while [ $# -gt 0 ]; do
    case "$1" in
        --service) service=${2:?--service takes quillvane or openai}; shift 2 ;;
        --service=*) service=${1#--service=}; shift ;;
        *) echo "usage: tools/demo.sh [--service quillvane|openai]" >&2; exit 2 ;;
    esac
done
case "$service" in
    quillvane | openai) ;;
    *) echo "demo: --service takes quillvane or openai" >&2; exit 2 ;;
esac

tools/install-deps.sh
build=${QUILLVANE_BUILD_DIR:-build}
tools/build.sh "$build" quillvane quillvane-demo

shots="$PWD/$build/demo"
mkdir -p "$shots"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$build/tools/demo/quillvane-demo" --service "$service" --screenshots "$shots" --hold 8
else
    echo "demo: no display, running on a private Xvfb server"
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
        "$build/tools/demo/quillvane-demo" --service "$service" --screenshots "$shots"
fi
