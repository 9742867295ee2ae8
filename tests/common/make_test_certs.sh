#!/usr/bin/env bash
# Makes the certificates of the web tests in the folder given (in the build folder):
#   ca.pem                the tests' authority, trusted by the test programs only;
#   localhost.{pem,key}   signed by it, for IP 127.0.0.1 and DNS localhost;
#   ip2.{pem,key}         signed by it, for IP 127.0.0.2 only;
#   expired.{pem,key}     signed by it for 127.0.0.1, valid in January 2020 only;
#   selfsigned.{pem,key}  for 127.0.0.1, signed by its own key;
#   unknown.{pem,key}     for 127.0.0.1, signed by a second authority nobody trusts.
# A complete set that stays valid for another day is kept as it is.
set -euo pipefail
out=${1:?usage: make_test_certs.sh FOLDER}
names=(ca localhost ip2 expired selfsigned unknown)

complete=yes
for name in "${names[@]}"; do
  [ -s "$out/$name.pem" ] || complete=no
done
if [ $complete = yes ] && openssl x509 -checkend 86400 -noout -in "$out/ca.pem" >/dev/null &&
  openssl x509 -checkend 86400 -noout -in "$out/localhost.pem" >/dev/null; then
  exit 0
fi

mkdir -p "$(dirname "$out")"
work=$(mktemp -d "$out.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }

authority() {  # name, common name
  key "$1"
  openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 30 \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" -out "$1.pem"
  mkdir "$1-db"
  : >"$1-db/index.txt"
  echo 1000 >"$1-db/serial"
  cat >"$1.cnf" <<EOF
[ca]
default_ca = signer
[signer]
database = $work/$1-db/index.txt
new_certs_dir = $work/$1-db
serial = $work/$1-db/serial
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
[server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = \${ENV::SAN}
EOF
}

signed() {  # name, authority, subject alternative names, dates (openssl ca options)
  local name=$1 ca=$2 san=$3
  shift 3
  key "$name"
  openssl req -new -key "$name.key" -subj "/CN=$name" -out "$name.csr"
  SAN=$san openssl ca -batch -notext -config "$ca.cnf" -cert "$ca.pem" -keyfile "$ca.key" \
    -extensions server -in "$name.csr" -out "$name.pem" "$@" 2>/dev/null
}

authority ca "Velmor test authority"
authority other "Unknown test authority"
signed localhost ca "IP:127.0.0.1,DNS:localhost" -days 30
signed ip2 ca "IP:127.0.0.2" -days 30
signed expired ca "IP:127.0.0.1,DNS:localhost" -startdate 20200101000000Z -enddate 20200201000000Z
signed unknown other "IP:127.0.0.1,DNS:localhost" -days 30
key selfsigned
openssl req -x509 -new -key selfsigned.key -subj "/CN=127.0.0.1" -days 30 \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" -out selfsigned.pem

keep=$(mktemp -d "$out.keep.XXXXXX")
for name in "${names[@]}"; do
  cp "$name.pem" "$keep/"
  [ "$name" = ca ] || cp "$name.key" "$keep/"
done
rm -rf "$out"
mv "$keep" "$out"
chmod 755 "$out"
