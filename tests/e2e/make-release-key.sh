#!/bin/sh
# Makes an Ed25519 key pair of the session test (the release key that signs
# the launcher releases, the root key that signs the root document): KEYFILE holds the secret key as arvenhold-publish reads it (the 32-byte
# seed followed by the 32-byte public key, in hex), KEYFILE.pub the public key
# in hex. The key lives in the build folder only.
set -eu
key=$1
umask 077
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
openssl genpkey -algorithm ed25519 -outform DER -out "$scratch/key.der"
hex() { od -An -v -tx1 | tr -d ' \n'; }
seed=$(tail -c 32 "$scratch/key.der" | hex)
public=$(openssl pkey -inform DER -in "$scratch/key.der" -pubout -outform DER | tail -c 32 | hex)
printf '%s%s\n' "$seed" "$public" > "$key"
printf '%s\n' "$public" > "$key.pub"
