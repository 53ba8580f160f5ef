#!/usr/bin/env bash
# The README's run command: installs what is missing, builds the program (its built-in service
# addresses point at the local stand-in), starts the stand-in of the service and a simulated
# network for the demo, and runs Veldrix against them until it quits. Without a display it runs
# under Xvfb with a tray.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset native
cmake --build --preset native --target veldrix veldrix-service-standin

cache=build/native/CMakeCache.txt
service=$(sed -n 's/^VELDRIX_SERVICE:[A-Z]*=//p' "$cache")
port=$(sed -n 's/^VELDRIX_STANDIN_PORT:[A-Z]*=//p' "$cache")
if [[ "$service" != standin ]]; then
    echo "run: build/native names the product's service (VELDRIX_SERVICE=$service), not the stand-in" >&2
    exit 1
fi

# The demo's network: one adapter on automatic DNS that carries the route to the internet. Kept
# between runs, as a real adapter keeps its settings.
demo=build/native/demo
network="$PWD/$demo/simulated-network.json"
mkdir -p "$demo"
if [[ ! -f "$network" ]]; then
    cat > "$network" <<'JSON'
{
  "best_route": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
  "adapters": [
    {
      "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
      "friendly_name": "Ethernet",
      "name_servers": null
    }
  ]
}
JSON
fi
export VELDRIX_SIMULATED_NETWORK="$network"

# Installers of the releases it publishes are served over https on the next port. Its first line
# says that it listens, or why it cannot (a port in use); its two lines are the demo's first output.
exec {standin_output}< <(exec build/native/tools/service_standin/veldrix-service-standin \
    --port "$port" --tls-port "$((port + 1))" 2>&1)
standin=$!
trap 'kill "$standin" 2>/dev/null || true' EXIT
if ! read -r -t 10 line <&"$standin_output" || [[ $line != "veldrix-service-standin listening on "* ]]; then
    echo "run: the stand-in of the service did not start: ${line:-no answer}" >&2
    exit 1
fi
echo "$line"
if read -r -t 10 line <&"$standin_output"; then echo "$line"; fi
exec {standin_output}<&-

# The web engine refuses to run as root with its sandbox on.
if [[ $EUID -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The sign-in token needs a Secret Service (scripts/with-demo-keyring.sh).
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    bash scripts/with-demo-keyring.sh build/native/src/veldrix
else
    echo "run: no display; running under Xvfb"
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        trayer --edge top --SetDockType true --expand false --widthtype pixel --width 80 >/dev/null 2>&1 &
        exec bash scripts/with-demo-keyring.sh build/native/src/veldrix'
fi
