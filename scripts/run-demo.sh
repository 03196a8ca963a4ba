#!/bin/sh
# Runs Quillbrook on the demo project, with the built-in engine as Biogeme.
#
#   scripts/run-demo.sh BUILD_DIR
#
# The first run copies demo/ to BUILD_DIR/demo-run/ and writes its
# Quillbrook.ini; later runs keep that copy, so edits and settings survive
# (delete the directory to start afresh). Biogeme/biogeme.exe is a link to
# the built engine, made afresh every time, so a rebuilt engine is the one
# that runs.
# Without a display the program runs under xvfb-run on a virtual display.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
if [ ! -d "$1" ]; then
    echo "No build directory '$1': build first (make build)." >&2
    exit 1
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
demo_run="$build/demo-run"
engine="$build/src/engine/quillbrook-engine"
app="$build/src/app/quillbrook"

if [ ! -x "$engine" ]; then
    echo "The built-in engine is not built: $engine" >&2
    echo "Build it with: cmake --build '$build' --target quillbrook-engine" >&2
    exit 1
fi

if [ ! -d "$demo_run" ]; then
    # Set up beside the target and move into place, so that an interrupted
    # copy is never taken for a finished one.
    staging="$demo_run.partial.$$"
    rm -rf "$staging"
    cp -R "$repo/demo" "$staging"
    escaped=$(printf '%s' "$demo_run" | sed 's/[\\&|]/\\&/g')
    sed "s|@DEMO_DIR@|$escaped|g" "$staging/Quillbrook.ini.in" > "$staging/Quillbrook.ini"
    rm -f "$staging/Quillbrook.ini.in" "$staging/.gitattributes"
    mv "$staging" "$demo_run"
    echo "Demo set up in $demo_run"
fi

rm -f "$demo_run/Biogeme/biogeme.exe"
ln -s "$engine" "$demo_run/Biogeme/biogeme.exe"

if [ ! -x "$app" ]; then
    echo "Quillbrook is not built yet ($app missing)." >&2
    echo "The demo is ready in $demo_run; build the program, then run this script again." >&2
    exit 1
fi

# The program takes its start-up directory as the place of Quillbrook.ini.
cd "$demo_run"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    if command -v xvfb-run >/dev/null 2>&1; then
        echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set):"
        echo "running Quillbrook under xvfb-run on a virtual X display, where its window"
        echo "cannot be seen. Stop it with Ctrl+C. To look at it, take a screenshot with"
        echo "the DISPLAY and XAUTHORITY printed below, for example:"
        echo "  DISPLAY=... XAUTHORITY=... import -window root quillbrook.png"
        # shellcheck disable=SC2016
        exec xvfb-run -a sh -c \
            'echo "  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY"; exec "$0"' "$app"
    fi
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set) and no xvfb-run." >&2
    echo "Install Xvfb (make deps), or run the program on a virtual display yourself:" >&2
    echo "  Xvfb :99 & cd '$demo_run' && DISPLAY=:99 '$app'" >&2
    exit 1
fi

exec "$app"
