#!/usr/bin/env bash
# Makes a certificate authority for the demo and a server certificate for
# 127.0.0.1 signed by it, in the folder $1 (ca.pem, server.pem, server.key),
# and trusts the authority only inside the home folder $2: in the NSS database
# $2/.pki/nssdb that Chromium (Qt WebEngine) reads. The system's trust store is
# not touched.
set -euo pipefail

mkdir -p "$1" "$2/.pki/nssdb"
dir=$(cd "$1" && pwd)
home=$(cd "$2" && pwd)
cd "$dir"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Arvenhold demo CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout ca.key -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n' \
  > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile server.ext -out server.pem 2>/dev/null
chmod 600 ca.key server.key

if [ ! -f "$home/.pki/nssdb/cert9.db" ]; then
  certutil -N -d "sql:$home/.pki/nssdb" --empty-password
fi
certutil -A -d "sql:$home/.pki/nssdb" -n "Arvenhold demo CA" -t "C,," -i ca.pem
