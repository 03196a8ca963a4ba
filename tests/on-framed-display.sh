#!/bin/sh
# Runs a test program on its own virtual X display under a small window
# manager, so that its windows get a real frame and title bar.
#
#   tests/on-framed-display.sh PROGRAM [ARGUMENT...]
#
# Exits 77 (skipped) only when the virtual display cannot be started.
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
    exit 2
fi

command -v Xvfb >/dev/null 2>&1 || { echo "SKIPPED: Xvfb is not installed (make deps)"; exit 77; }
command -v openbox >/dev/null 2>&1 || { echo "FAIL: openbox is not installed (make deps)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbrook-x.XXXXXX")
xvfb=""
wm=""
cleanup() {
    [ -z "$wm" ] || kill "$wm" 2>/dev/null
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number, so that parallel
# runs never race for one.
mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
number=$(timeout 20 head -n 1 "$tmp/display")
if [ -z "$number" ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "SKIPPED: Xvfb could not start a display:"
    tail -n 5 "$tmp/xvfb.log"
    exit 77
fi
export DISPLAY=":$number"

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
wm=$!

# The program waits for the window manager itself.
unset QT_QPA_PLATFORM
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
if [ "$status" -ne 0 ] && [ -s "$tmp/openbox.log" ]; then
    echo "openbox said:"
    cat "$tmp/openbox.log"
fi
exit "$status"
