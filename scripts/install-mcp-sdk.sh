#!/usr/bin/env bash
# Test-only: installs the official MCP client library (npm) into build/mcp-sdk-test, from the package.json and
# package-lock.json kept beside the control tests, so the MCP end-to-end test talks to our server through a
# client we did not write. Idempotent: nothing is fetched when the installed lock matches the checked-in one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/src/control/testdata/mcp_sdk"
dest="$root/build/mcp-sdk-test"
if ! command -v node >/dev/null 2>&1; then
  echo "install-mcp-sdk: node is missing (scripts/deps/control.txt lists nodejs)" >&2
  exit 1
fi
if ! command -v npm >/dev/null 2>&1; then
  # Debian's nodejs comes without npm; a Node.js build that bundles npm needs nothing more.
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
fi
if [ -f "$dest/.installed-lock" ] && cmp -s "$src/package-lock.json" "$dest/.installed-lock" &&
   [ -d "$dest/node_modules/@modelcontextprotocol/sdk" ]; then
  exit 0
fi
echo "install-mcp-sdk: installing the MCP client library into build/mcp-sdk-test"
mkdir -p "$dest"
cp "$src/package.json" "$src/package-lock.json" "$dest/"
rm -f "$dest/.installed-lock"
(cd "$dest" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
cp "$src/package-lock.json" "$dest/.installed-lock"
