#!/usr/bin/env bash
# Installs every Debian and npm package the project needs, only what is missing. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
    # toolchain and native tests
    build-essential cmake ninja-build pkg-config clang-format googletest libgtest-dev libgmock-dev
    # core libraries
    libcurl4-openssl-dev libidn2-dev libssl-dev libbrotli-dev brotli nlohmann-json3-dev libcpp-httplib-dev libpng-dev
    # the stand-in's TLS files; pidof for the Linux relaunch script
    openssl sysvinit-utils
    # Linux token store and its test keyring
    libsecret-1-dev libsecret-tools gnome-keyring dbus dbus-x11
    # desktop shell
    qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev libqt6webchannel6
    xvfb xauth trayer openbox x11-utils python3-xlib
    # the default browser and the veldrix: URL handler (xdg-open, xdg-mime)
    xdg-utils
    # Windows lane
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine
    # page and whole-program tests
    nodejs npm chromium
)

missing=()
for pkg in "${debian_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
# Node may come from elsewhere than Debian; only ask apt for it when there is none at all.
if command -v node >/dev/null && command -v npm >/dev/null; then
    filtered=()
    for pkg in "${missing[@]}"; do
        [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
    done
    missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
    echo "deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages of every JavaScript project in the tree, from their committed lock files.
for dir in ui tests/program; do
    [[ -f "$dir/package-lock.json" ]] || continue
    stamp="$dir/node_modules/.veldrix-lock-sha256"
    want=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)
    if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
        echo "deps: npm ci in $dir"
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
        echo "$want" > "$stamp"
    fi
done
