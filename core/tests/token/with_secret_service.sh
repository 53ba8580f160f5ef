#!/bin/sh
# Runs a command inside a private D-Bus session whose Secret Service is a fresh gnome-keyring with an
# unlocked login keyring, in a throw-away home, so tests never meet the user's keyring or each other.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c \
    'printf %s veldrix-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    sh "$@"
