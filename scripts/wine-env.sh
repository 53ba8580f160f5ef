# Sourced: a quiet Wine with a persistent prefix, no display (a missing program would otherwise open a
# blocking message box), and a wineserver kept alive while the tests run.
export WINEPREFIX="${VELDRIX_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrix/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

wine_prepare_prefix() {
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Builds sharing the prefix may prepare it at the same time; one creates it, the others wait.
    (
        flock 9
        if [[ ! -f "$WINEPREFIX/.veldrix-ready" ]]; then
            echo "wine: creating prefix $WINEPREFIX"
            wineboot --init >/dev/null 2>&1 || true
            wine winecfg /v win10 >/dev/null 2>&1 || true
            wineserver -w
            touch "$WINEPREFIX/.veldrix-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
    wineserver -p >/dev/null 2>&1 || true
    # Start Wine's services now, detached from the caller's output: started by a test instead, they
    # would hold that test's output open for as long as the server lives.
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
}
