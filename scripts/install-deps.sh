#!/usr/bin/env bash
# Installs every Debian package the build, the tests and `make run` need. Idempotent: packages already
# present are left alone, and nothing is fetched when everything is there. Package lists live in
# scripts/deps/*.txt, one package per line (# starts a comment), one file per area.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(cat "$here"/deps/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || $SUDO apt-get update
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Test-only npm packages (the MCP end-to-end test skips, saying why, when they could not be installed).
bash "$here/install-mcp-sdk.sh" || bash "$here/install-mcp-sdk.sh" ||
  echo "install-deps: WARNING: the MCP client library could not be installed; its end-to-end test will skip" >&2
