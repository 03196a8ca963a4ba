#!/bin/sh
# Starts Quillbrook the way a desktop program is started. The program keeps
# its settings (Quillbrook.ini) in, and reads default.par from, the directory
# it is started in, so this gives every user a working directory of their own:
#
#   quillbrook-launcher          starts in ${QUILLBROOK_HOME:-$HOME/Quillbrook}
#   quillbrook-launcher --demo   starts on the demo project, set up once in
#                                the demo/ folder of that directory
#
# Every start copies default.par and the demo project's files (into
# Examples/) that are not there yet; a file that is there is the user's and is
# never replaced. When the directory has no Biogeme yet, it gets one: an engine
# directory with the built-in engine linked in as biogeme.exe and the marker
# Quillbrook.bat, where the program looks when the settings name no other. An
# existing Biogeme is never touched. The program, the data and the engine are
# found relative to this script, so an installation under any prefix and a
# package unpacked anywhere work alike. The build fills in the two relative
# paths below and the placeholder of the demo's settings template.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
data="$here/@QUILLBROOK_DATA_FROM_BINDIR@"
engine="$here/@QUILLBROOK_ENGINE_FROM_BINDIR@/quillbrook-engine"
program="$here/quillbrook"
home="${QUILLBROOK_HOME:-$HOME/Quillbrook}"

usage() {
    echo "usage: $0 [--demo]" >&2
    exit 2
}

# Copies $1 to $2 unless $2 exists, through a partial file so that an
# interrupted copy is never taken for a finished one.
copy_once() {
    if [ ! -e "$2" ]; then
        cp "$1" "$2.partial.$$"
        chmod u+w "$2.partial.$$"
        mv "$2.partial.$$" "$2"
    fi
}

# Links the built-in engine in as $1/biogeme.exe unless something of that
# name is there. A link, so that an updated package updates the engine.
link_engine_once() {
    if [ ! -e "$1/biogeme.exe" ] && [ ! -L "$1/biogeme.exe" ]; then
        ln -s "$(cd "$(dirname "$engine")" && pwd)/quillbrook-engine" "$1/biogeme.exe"
    fi
}

# An engine directory for the user, built beside its place and moved in, so
# that an interrupted start never leaves a half-made one.
set_up_engine_directory() {
    if [ ! -e "$1" ] && [ ! -L "$1" ] && [ -x "$engine" ]; then
        staging="$1.partial.$$"
        rm -rf "$staging"
        mkdir "$staging"
        link_engine_once "$staging"
        : >"$staging/Quillbrook.bat"
        mv "$staging" "$1"
    fi
}

copy_examples() {
    mkdir -p "$home/Examples"
    for example in "$data/demo/project"/*; do
        copy_once "$example" "$home/Examples/$(basename "$example")"
    done
}

# The demo is a start-up directory of its own: settings naming its project
# and its engine directory, default.par, the project, and the engine
# directory with its marker and the built-in engine as biogeme.exe. The
# installed copy is read-only, and an estimation writes into both folders.
set_up_demo() {
    demo="$home/demo"
    if [ ! -d "$demo" ]; then
        staging="$demo.partial.$$"
        rm -rf "$staging"
        cp -R "$data/demo" "$staging"
        chmod -R u+w "$staging"
        cp "$data/default.par" "$staging/default.par"
        escaped=$(printf '%s' "$demo" | sed 's/[\\&|]/\\&/g')
        sed "s|@QUILLBROOK_DEMO_DIR_PLACEHOLDER@|$escaped|g" "$staging/Quillbrook.ini.in" > "$staging/Quillbrook.ini"
        rm -f "$staging/Quillbrook.ini.in"
        mv "$staging" "$demo"
    fi
    link_engine_once "$demo/Biogeme"
}

want_demo=no
case $# in
    0) ;;
    1) [ "$1" = --demo ] || usage; want_demo=yes ;;
    *) usage ;;
esac

mkdir -p "$home"
copy_once "$data/default.par" "$home/default.par"
copy_examples
set_up_engine_directory "$home/Biogeme"
start_dir="$home"
if [ "$want_demo" = yes ]; then
    set_up_demo
    start_dir="$demo"
fi

cd "$start_dir"
exec "$program"
