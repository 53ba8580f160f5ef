#!/usr/bin/env bash
# Runs a command where the program can keep its sign-in token: on a desktop session, in its own
# Secret Service; without a session bus (a bare Xvfb), in a private D-Bus session whose
# gnome-keyring keeps its files in build/native/demo/keyring, so that a sign-in of the demo
# outlives a restart of the program. That keyring's password is made at random on first use and
# kept beside it, readable only by the user. Without a login session's runtime folder, the command
# and the keyring get one of their own (mode 0700) for this run.
set -euo pipefail
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    "$@"
    exit
fi
keyring="$PWD/build/native/demo/keyring"
mkdir -p "$keyring"
chmod 700 "$keyring"
if [[ ! -s "$keyring/password" ]]; then
    (umask 077; head -c 24 /dev/urandom | base64 | tr -d '\n' > "$keyring/password")
fi
# As root where the limit on open files is lower than it wants (a container), the bus's daemon
# says on every start that it cannot raise it; that one line is left out of its output. The
# command's own output goes straight through (descriptor 3).
exec 3>&2
dbus-run-session -- bash -c '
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
    "$@" 2>&3 3>&- || status=$?
    kill "$daemon" 2>/dev/null || true
    exit "$status"
' bash "$keyring" "$@" 2> >(grep -v --line-buffered "Failed to set fd limit" >&3)
