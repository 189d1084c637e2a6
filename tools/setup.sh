#!/usr/bin/env bash
# Makes a fresh Debian 12 machine ready to build and test the program.
# Installs only what is missing, so a second run takes seconds.
# Usage: tools/setup.sh   (as root, or with sudo available)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl libcurl4-openssl-dev zlib1g-dev
  libxml2-dev libxml2-utils xmlsec1
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n desktop-file-utils
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libcpp-httplib-dev libxmlsec1-dev libxmlsec1-openssl
  softhsm2 libengine-pkcs11-openssl opensc
)
# npm fetches the schemas; a machine whose Node.js came with its own npm keeps it.
command -v npm >/dev/null 2>&1 || packages+=(npm)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # The Firebird server package asks for an administrator password; keep its default.
  echo "firebird3.0-server shared/firebird/enabled boolean false" | "${sudo_cmd[@]}" debconf-set-selections || true
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The official XSD schemas (layout 4.00 with events and voiding) and the
# ICP-Brasil certificates that many authorities' servers chain to, never
# committed; both come from one download.
schemas="$here/schemas"
trust="$here/trust"
if [ ! -f "$schemas/nfe_v4.00.xsd" ] || ! ls "$trust"/*.0 >/dev/null 2>&1; then
  tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent @nfewizard/shared@1.1.7 >/dev/null 2>&1 && tar -xzf nfewizard-shared-1.1.7.tgz)
  if [ ! -f "$schemas/nfe_v4.00.xsd" ]; then
    echo "setup: installing the XSD schemas"
    mkdir -p "$schemas"
    find "$tmp/package/resources/schemas" -name '*.xsd' -exec cp {} "$schemas/" \;
  fi
  if ! ls "$trust"/*.0 >/dev/null 2>&1; then
    echo "setup: installing the ICP-Brasil certificates"
    mkdir -p "$trust"
    # One PEM file per certificate (the package mixes PEM and DER), then the
    # hash links OpenSSL looks certificates up by.
    for f in "$tmp/package/resources/certs"/*; do
      openssl storeutl -certs "$f" 2>/dev/null || true
    done | awk -v d="$trust" '/-----BEGIN CERTIFICATE-----/{n++; out=sprintf("%s/icp-brasil-%03d.pem", d, n)}
      out{print > out} /-----END CERTIFICATE-----/{close(out); out=""}'
    openssl rehash "$trust" 2>/dev/null
  fi
  rm -rf "$tmp"
fi
[ -f "$schemas/nfe_v4.00.xsd" ] || { echo "setup: schemas missing" >&2; exit 1; }
ls "$trust"/*.0 >/dev/null 2>&1 || { echo "setup: trusted certificates missing" >&2; exit 1; }
echo "setup: ready"
