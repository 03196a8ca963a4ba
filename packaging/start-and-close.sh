#!/bin/sh
# Starts a command on the current X display, waits until its main window,
# titled CAPTION, is on screen, asks that window to close and waits for the
# program to end. Fails when one of the start-up file dialogs shows up (the
# start is meant to be silent), when the window has not come within 20 s,
# or when the program has not ended within 10 s of the request, or ended in
# failure.
#
#   packaging/start-and-close.sh CAPTION CLOSE_WINDOW_TOOL COMMAND [ARGUMENT...]
set -eu

if [ $# -lt 3 ]; then
    echo "usage: $0 CAPTION CLOSE_WINDOW_TOOL COMMAND [ARGUMENT...]" >&2
    exit 2
fi
caption=$1
close_window=$2
shift 2

"$@" &
pid=$!

fail() {
    echo "FAIL: $*" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit 1
}

visible_window() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

window=""
polls=0
while [ -z "$window" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        echo "FAIL: the program ended (status $status) before its window was shown" >&2
        exit 1
    fi
    for dialog in "Loading Data File" "Loading Model File"; do
        [ -z "$(visible_window "$dialog")" ] || fail "the dialog \"$dialog\" was shown"
    done
    window=$(visible_window "$caption")
    if [ -z "$window" ]; then
        polls=$((polls + 1))
        [ "$polls" -le 100 ] || fail "no window \"$caption\" within 20 s"
        sleep 0.2
    fi
done
echo "window \"$caption\" shown: $window"

"$close_window" "$window" || fail "could not ask window $window to close"

polls=0
while kill -0 "$pid" 2>/dev/null; do
    polls=$((polls + 1))
    [ "$polls" -le 50 ] || fail "the program still runs 10 s after its window was asked to close"
    sleep 0.2
done
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status" >&2; exit 1; }
echo "the program ended normally"
