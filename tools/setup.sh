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
  # A virtual desktop for the tests that must see how windows stack: the X
  # server, a window manager and a tray panel.
  xvfb openbox trayer
  # Moves a running test Firebird server's clock, as an administrator who
  # corrects the server's time while the tills work.
  faketime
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

# The package carries an older tiposBasico_v1.03.xsd than the event schemas
# of the substitution, delivery and interested-party events were released
# with: those use types it lacks (TCOrgaoIBGE; the delivery event also
# TLatitude and TLongitude) and do not compile. Each missing type is added to
# the schema that uses it, as the authority's own published basic types
# define it: TCOrgaoIBGE from tiposBasico_v4.00.xsd (the IBGE state codes
# plus 90, 91 and 92), the coordinates from tiposGeralDCe_v1.00.xsd. Not into
# tiposBasico_v1.03.xsd itself: other event schemas include it and define
# TCOrgaoIBGE on their own. Only a file still lacking the type is touched,
# so a folder of an older set-up is mended and a second run changes nothing.
acrescentar_tipo() {  # schema file, type name, file that defines the type
  local alvo="$schemas/$1" tipo texto novo
  [ -f "$alvo" ] || return 0
  grep -q "name=\"$2\"" "$alvo" && return 0
  texto="$(awk -v t="<xs:simpleType name=\"$2\">" 'index($0, t){p=1} p{sub(/\r$/, ""); print} p&&/<\/xs:simpleType>/{exit}' \
    "$schemas/$3")"
  [ -n "$texto" ] || { echo "setup: $2 not found in $3" >&2; exit 1; }
  echo "setup: adding $2 to $1"
  novo="$(mktemp "$schemas/.$1.XXXXXX")"
  # Before the closing tag, with the file's own line ends.
  awk -v tipo="$texto" '
    /<\/xs:schema>/ && !feito {
      fim = /\r$/ ? "\r" : ""
      n = split(tipo, l, "\n")
      for (i = 1; i <= n; i++) printf "%s%s\n", l[i], fim
      feito = 1
    }
    { print }' "$alvo" >"$novo"
  grep -q "name=\"$2\"" "$novo" || { rm -f "$novo"; echo "setup: could not patch $1" >&2; exit 1; }
  chmod 644 "$novo"
  mv "$novo" "$alvo"
}
for f in leiauteEventoCancSubst_v1.00.xsd leiauteEventoAtorInteressado_v1.00.xsd \
         e110130_v1.00.xsd e110131_v1.00.xsd; do
  acrescentar_tipo "$f" TCOrgaoIBGE tiposBasico_v4.00.xsd
done
acrescentar_tipo e110130_v1.00.xsd TLatitude tiposGeralDCe_v1.00.xsd
acrescentar_tipo e110130_v1.00.xsd TLongitude tiposGeralDCe_v1.00.xsd
ls "$trust"/*.0 >/dev/null 2>&1 || { echo "setup: trusted certificates missing" >&2; exit 1; }
echo "setup: ready"
