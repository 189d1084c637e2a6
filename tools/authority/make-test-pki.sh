#!/usr/bin/env bash
# Makes the test PKI of the tax-authority stand-in with the openssl command:
# the same files, under the same names, as the tests make in C++.
#   tools/authority/make-test-pki.sh FOLDER [PASSWORD]
# FOLDER gets: ca.crt.pem (the test CA), servidor.* (127.0.0.1/localhost,
# signed by the test CA), servidor_outra_ca.* (signed by an unknown CA),
# servidor_outro_host.* (for another host name), a1.* (the merchant's A1:
# "NAME:CNPJ", CNPJ in the 2.16.76.1.3.3 other name, PKCS#12 with the
# password) and cliente_outra_ca.* (a merchant certificate from the unknown CA).
set -euo pipefail

dir="${1:?usage: make-test-pki.sh FOLDER [PASSWORD]}"
pass="${2:-senha@123}"
cnpj="11222333000181"
cpf="12345678909"
mkdir -p "$dir"
cd "$dir"
umask 077

ext="$(mktemp)"
trap 'rm -f "$ext"' EXIT
cat >"$ext" <<CONF
[servidor]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
subjectAltName = IP:127.0.0.1,DNS:localhost
subjectKeyIdentifier = hash
[outro_host]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
subjectAltName = DNS:outro.host.invalid
subjectKeyIdentifier = hash
[pj]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:${cnpj},otherName:2.16.76.1.3.4;OCTETSTRING:01011980${cpf}00000000000000000000000
subjectKeyIdentifier = hash
CONF

subj() { echo "/C=BR/O=ICP-Brasil/OU=$1/CN=$2"; }

ca() {  # name, common name
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key.pem" -out "$1.crt.pem" \
    -days 3650 -subj "$(subj "Autoridade de Teste" "$2")" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}

issue() {  # name, common name, section, CA name, serial, [key of]
  local key="${6:-$1}"
  if [ ! -f "$key.key.pem" ]; then
    # Server keys are P-256 (cheaper handshakes); the merchant's are RSA as ICP-Brasil's.
    case "$3" in
      servidor|outro_host) openssl genpkey -quiet -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$key.key.pem" ;;
      *) openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$key.key.pem" ;;
    esac
  fi
  [ "$key" = "$1" ] || cp "$key.key.pem" "$1.key.pem"
  openssl req -new -key "$1.key.pem" -subj "$(subj "Certificado PJ A1" "$2")" -out "$1.csr"
  openssl x509 -req -in "$1.csr" -CA "$4.crt.pem" -CAkey "$4.key.pem" -set_serial "0x$5" \
    -days 365 -sha256 -extfile "$ext" -extensions "$3" -out "$1.crt.pem" 2>/dev/null
  rm -f "$1.csr"
  openssl pkcs12 -export -in "$1.crt.pem" -inkey "$1.key.pem" -certfile "$4.crt.pem" \
    -name certificado -passout "pass:$pass" -out "$1.pfx"
}

ca ca "AC TESTE RFB v5"
ca ca_desconhecida "AC DESCONHECIDA"
issue servidor localhost servidor ca 6789
issue servidor_outra_ca localhost servidor ca_desconhecida 789A servidor
issue servidor_outro_host outro.host.invalid outro_host ca 89AB servidor
issue a1 "EMPRESA TESTE LTDA:${cnpj}" pj ca 8A1B2C3D
issue cliente_outra_ca "EMPRESA TESTE LTDA:${cnpj}" pj ca_desconhecida 9ABC
# The set is complete: the stand-in uses it as it is.
touch pronto
# The CAs' keys are not part of the set.
rm -f ca.key.pem ca_desconhecida.key.pem
chmod 644 ./*.crt.pem
echo "$dir"
