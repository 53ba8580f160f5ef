#!/usr/bin/env bash
# Runs a command where the program can keep its sign-in token: on a desktop session, in its own
# Secret Service; without a session bus (a bare Xvfb), in a private D-Bus session whose
# gnome-keyring keeps its files in build/native/demo/keyring, so that a sign-in of the demo
# outlives a restart of the program. That keyring's password is made at random on first use and
# kept beside it, readable only by the user.
set -euo pipefail
if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    exec "$@"
fi
keyring="$PWD/build/native/demo/keyring"
mkdir -p "$keyring"
chmod 700 "$keyring"
if [[ ! -s "$keyring/password" ]]; then
    (umask 077; head -c 24 /dev/urandom | base64 | tr -d '\n' > "$keyring/password")
fi
exec dbus-run-session -- bash -c '
    keyring=$1
    shift
    XDG_DATA_HOME="$keyring/data" gnome-keyring-daemon --foreground --unlock --components=secrets \
        < "$keyring/password" >/dev/null 2>&1 &
    daemon=$!
    # Wait until the daemon owns the Secret Service name, or D-Bus would start a second one.
    for _ in $(seq 200); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
                grep -q "boolean true"; then
            break
        fi
        sleep 0.05
    done
    status=0
    "$@" || status=$?
    kill "$daemon" 2>/dev/null || true
    exit "$status"
' bash "$keyring" "$@"
