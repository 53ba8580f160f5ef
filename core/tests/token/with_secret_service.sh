#!/bin/sh
# Runs a command inside a private D-Bus session whose Secret Service is a fresh gnome-keyring with an
# unlocked login keyring, in a throw-away home, so tests never meet the user's keyring or each other.
# The keyring daemon runs in the foreground here and is ended with the session: a daemon left to
# notice the closed bus by itself sometimes lingers.
set -eu
# Tests that restart the keyring unlock it with the same password.
export VELDRIX_TEST_KEYRING_PASSWORD=veldrix-test
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
unset DISPLAY WAYLAND_DISPLAY

dbus-run-session -- sh -c '
    printf %s "$VELDRIX_TEST_KEYRING_PASSWORD" |
        gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring=$!
    # Wait until the daemon owns the Secret Service name, or D-Bus would start a second one.
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "with_secret_service: the keyring did not start" >&2
            kill "$keyring" 2>/dev/null
            exit 1
        fi
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null
    exit "$status"
' sh "$@"
