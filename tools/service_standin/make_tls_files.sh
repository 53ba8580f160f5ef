#!/usr/bin/env bash
# make_tls_files.sh FOLDER: the stand-in's own certificate authority (ca.pem) and a certificate for
# 127.0.0.1 and localhost signed by it (server.pem, server-key.pem). Made on the building machine
# for tests only; the authority's key is thrown away, so nothing else can ever be signed with it.
set -euo pipefail
folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
    -subj "/CN=Veldrix service stand-in authority" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -keyout "$work/ca-key.pem" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$work/server-key.pem" -out "$work/server.csr" 2>/dev/null
printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" "basicConstraints=CA:FALSE" \
    "extendedKeyUsage=serverAuth" >"$work/extensions"
openssl x509 -req -days 3650 -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca-key.pem" \
    -CAcreateserial -extfile "$work/extensions" -out "$work/server.pem" 2>/dev/null
mkdir -p "$folder"
mv "$work/server-key.pem" "$work/server.pem" "$folder/"
# Last: its presence tells the build that the set is complete.
mv "$work/ca.pem" "$folder/"
