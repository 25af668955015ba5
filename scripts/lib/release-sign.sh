# The signing half of scripts/release: the private key is used here, by openssl, and nowhere else.
# Sourced by scripts/release (and by the tests, which make a throwaway key).

# The raw 32-byte Ed25519 public key of a private key file, as 64 hexadecimal digits: the value of
# -DKORVEL_UPDATE_PUBLIC_KEY.
korvel_public_key_hex() {
  local keyfile=$1 hex
  if ! openssl pkey -in "$keyfile" -noout -text 2>/dev/null | head -n 1 | grep -q 'ED25519'; then
    echo "$keyfile is not an Ed25519 private key (make one with: openssl genpkey -algorithm ed25519)" >&2
    return 1
  fi
  # The DER form of an Ed25519 public key ends with the 32 raw key bytes.
  hex=$(openssl pkey -in "$keyfile" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n')
  [ ${#hex} -eq 64 ] || { echo "cannot read the public key of $keyfile" >&2; return 1; }
  echo "$hex"
}

# korvel_make_installation_file PACKTOOL VERSION FOLDER KEYFILE OUTPUT
# Packs the release files in FOLDER, signs them with KEYFILE and writes the installation file,
# then checks it as the updater will.
korvel_make_installation_file() {
  local pack=$1 version=$2 folder=$3 keyfile=$4 output=$5
  local work public_key status=0
  public_key=$(korvel_public_key_hex "$keyfile") || return 1
  work=$(mktemp -d)
  {
    "$pack" pack "$version" "$folder" "$work/unsigned" &&
      openssl pkeyutl -sign -rawin -inkey "$keyfile" -in "$work/unsigned" -out "$work/signature" &&
      [ "$(stat -c %s "$work/signature")" -eq 64 ] &&
      cat "$work/unsigned" "$work/signature" >"$work/signed" &&
      "$pack" check "$work/signed" "$public_key" >/dev/null &&
      mv -f "$work/signed" "$output"
  } || status=1
  rm -rf "$work"
  return $status
}

# korvel_manifest_section FILE VERSION BASEURL
# The [KorvelTV] section of Updates.txt for an installation file; digests in upper-case hex.
korvel_manifest_section() {
  local file=$1 version=$2 baseurl=$3 sha1 md5 crc32
  sha1=$(sha1sum "$file" | cut -c1-40 | tr 'a-f' 'A-F')
  md5=$(md5sum "$file" | cut -c1-32 | tr 'a-f' 'A-F')
  crc32=$(python3 -c '
import sys, zlib
crc = 0
with open(sys.argv[1], "rb") as f:
    for block in iter(lambda: f.read(1 << 20), b""):
        crc = zlib.crc32(block, crc)
print("%08X" % crc)' "$file")
  printf '[KorvelTV]\nVersion=%s\nDownloadFileURL=%s%s\nSHA1Hash=%s\nMD5Hash=%s\nCRC32Hash=%s\n' \
    "$version" "$baseurl" "$(basename "$file")" "$sha1" "$md5" "$crc32"
}
