#!/usr/bin/env bash
# The release an office installs, on a PC without build tools: a bare Debian 12 system made with
# debootstrap --variant=minbase gets only the packages that the release's `install` asks for; then
# a plain user unpacks the release, installs it with --no-start and runs the program on a virtual
# screen, which shows the ride list of a feed. ldd finds every library of the three programs, and
# no compiler, CMake or -dev package is on the system.
#
#   tests/e2e/release_minbase.sh BUILD      (BUILD: a finished build, e.g. build/release)
#
# The release is packed from BUILD's programs, as scripts/release packs its own build. Needs root
# and Debian's mirror (from this machine's apt configuration); without either it says why and
# exits 77. The minbase system and the packages downloaded into it are kept in
# $KORVEL_MINBASE_CACHE (default /var/cache/korvel-tv) for the next run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: release_minbase.sh BUILD}" && pwd)
cache=${KORVEL_MINBASE_CACHE:-/var/cache/korvel-tv}
suite=bookworm
arch=$(dpkg --print-architecture)
image=$cache/minbase-$suite-$arch.tar
debs=$cache/debs-$suite-$arch

skip() { echo "SKIP: $*"; exit 77; }

# Debian's entries of this machine's apt configuration, as one-line "deb URI SUITE main" entries
# for the suites of this release (bookworm, bookworm-updates, bookworm-security).
debian_sources() {
  python3 - "$suite" /etc/apt/sources.list /etc/apt/sources.list.d/* <<'EOF'
import sys
suite, files = sys.argv[1], sys.argv[2:]
entries = []
for name in files:
    try:
        text = open(name).read()
    except OSError:
        continue
    if name.endswith(".sources"):
        for stanza in text.split("\n\n"):
            fields = {}
            for line in stanza.splitlines():
                if ":" in line and not line.startswith(("#", " ")):
                    key, value = line.split(":", 1)
                    fields[key.strip()] = value.split()
            if "deb" not in fields.get("Types", []) or fields.get("Enabled", ["yes"])[0] == "no":
                continue
            for uri in fields.get("URIs", []):
                entries += [(uri, s) for s in fields.get("Suites", [])]
    elif name.endswith(".list"):
        for line in text.splitlines():
            words = line.split("#", 1)[0].split()
            if words[:1] != ["deb"]:
                continue
            words = words[1:]
            if words and words[0].startswith("["):
                while words and not words[0].endswith("]"):
                    words = words[1:]
                words = words[1:]
            if len(words) >= 2:
                entries.append((words[0], words[1]))
for uri, s in entries:
    if s == suite or s.startswith(suite + "-"):
        print(f"deb {uri.rstrip('/')} {s} main")
EOF
}

if [ -z "${KORVEL_MINBASE_INSIDE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "making a Debian system with debootstrap needs root"
  command -v debootstrap >/dev/null || skip "debootstrap is not installed (apt-get install debootstrap)"
  unshare -m true 2>/dev/null || skip "no private mount namespace here (unshare -m)"
  for name in KorvelTV.bin KorvelUpdater korvel-feedcheck; do
    [ -x "$build/src/$name" ] || { echo "FAIL: no $name in $build/src" >&2; exit 1; }
  done
  mirror=$(debian_sources | awk -v s="$suite" '$3 == s {print $2; exit}')
  [ -n "$mirror" ] || skip "no Debian $suite mirror in /etc/apt/sources.list*"
  curl -sf --max-time 20 -o /dev/null "$mirror/dists/$suite/Release" ||
    skip "Debian's mirror $mirror cannot be reached"
  work=$(mktemp -d /var/tmp/korvel-minbase.XXXXXX)
  # Every mount is made in the namespace and goes with it, so the folder is removed only after.
  status=0
  unshare -m --propagation private env KORVEL_MINBASE_INSIDE="$work" MIRROR="$mirror" \
    bash "$0" "$@" || status=$?
  if [ "${E2E_KEEP:-0}" = 1 ]; then echo "kept $work"; else rm -rf --one-file-system "$work"; fi
  exit "$status"
fi

work=$KORVEL_MINBASE_INSIDE
target=$work/root
source "$here/lib.sh" "$build/src/KorvelTV.bin" "$build/src/korvel-feedcheck"
source "$ROOT/scripts/lib/deps.sh"
source "$ROOT/scripts/lib/release-bundle.sh"
in_target() { chroot "$target" "$@"; }
# As the office's user: a login-like environment of its own, nothing of this machine's.
# Each program in it replaces the one before (chroot, env): the pid of a background start is the
# program's own, which a SIGTERM reaches.
as_user=(chroot --userspec=tv:tv "$target" env -i HOME=/home/tv USER=tv LOGNAME=tv SHELL=/bin/bash
  PATH=/usr/local/bin:/usr/bin:/bin LANG=nl_NL.UTF-8 XDG_RUNTIME_DIR=/run/user/1000)
as_user() { "${as_user[@]}" "$@"; }

echo "--- a minbase Debian $suite"
mkdir -p "$cache" "$debs"
if [ ! -f "$image" ]; then
  echo "no $image yet: debootstrap --variant=minbase $suite from $MIRROR (once; kept for later runs)"
  started=$SECONDS
  debootstrap --variant=minbase "$suite" "$work/fresh" "$MIRROR" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed"; }
  chroot "$work/fresh" apt-get clean
  tar -C "$work/fresh" -cf "$image.new" . && mv -f "$image.new" "$image"
  rm -rf --one-file-system "$work/fresh"
  echo "made and kept $image in $((SECONDS - started)) s"
fi
mkdir "$target"
tar -C "$target" -xf "$image"
mount -t proc proc "$target/proc"
# A /dev of its own with the few nodes a user's programs and apt open.
mount -t tmpfs -o mode=0755 tmpfs "$target/dev"
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
  IFS=: read -r name major minor <<<"$node"
  mknod -m 0666 "$target/dev/$name" c "$major" "$minor"
done
mkdir -m 1777 "$target/dev/shm"
ln -s /proc/self/fd "$target/dev/fd"
cp /etc/resolv.conf "$target/etc/resolv.conf"
debian_sources >"$target/etc/apt/sources.list"
rm -f "$target"/etc/apt/sources.list.d/*
in_target useradd -m -u 1000 -s /bin/bash tv
install -d -m 0700 -o 1000 -g 1000 "$target/run/user/1000"

echo "--- the release of $build"
version=$(sed -n 's/^KORVEL_VERSION:STRING=//p' "$build/CMakeCache.txt")
bundle=KorvelTV-$version-linux-$(uname -m).tar.gz
korvel_make_bundle "$version" "$build/src" "$work/$bundle" || fail "cannot pack the release"
echo "$bundle: $(du -k "$work/$bundle" | cut -f1) KB"
install -m 0644 -o 1000 -g 1000 "$work/$bundle" "$target/home/tv/$bundle"

echo "--- unpacked and installed by a plain user: the packages it asks for"
unpacked_at=$(now_ms)
as_user bash -c "cd ~ && tar -xzf '$bundle'" || fail "the release does not unpack"
folder=/home/tv/KorvelTV-$version
for name in KorvelTV.bin KorvelUpdater korvel-feedcheck korvel-tv-start install README.md; do
  [ -f "$target$folder/$name" ] || fail "$name is not in the release"
done
status=0
as_user bash -c "cd $folder && ./install --no-start" >"$work/install.log" 2>&1 || status=$?
cat "$work/install.log"
((status == 1)) || fail "install without its packages ended with status $status"
command=$(sed -n 's/^  sudo apt-get install --no-install-recommends //p' "$work/install.log")
[ -n "$command" ] || fail "install did not name the command for its packages"
read -ra asked <<<"$command"
# The downloads of earlier runs, as hard links: apt takes them from its archive folder.
find "$debs" -name '*.deb' -exec ln -f -t "$target/var/cache/apt/archives" {} + 2>/dev/null || true
packages_before=$(in_target dpkg-query -W -f '${Package}\n' | wc -l)
apt_started=$(now_ms)
in_target env DEBIAN_FRONTEND=noninteractive apt-get update -q >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get update failed in the minbase system"; }
in_target env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "${asked[@]}" >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; fail "apt-get install failed"; }
apt_ms=$(($(now_ms) - apt_started))
find "$target/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec ln -f -t "$debs" {} +
packages_after=$(in_target dpkg-query -W -f '${Package}\n' | wc -l)
echo "apt-get installed ${#asked[@]} named packages, $((packages_after - packages_before)) in all" \
  "($(grep -o 'Need to get [^ ]* [kMG]*B' "$work/apt.log" | tail -n 1 || echo 'all cached')," \
  "$(grep -o '[0-9.,]* [kMG]B of additional disk space' "$work/apt.log" | tail -n 1)) in $((apt_ms / 1000)) s"
# The office's regional settings: the Dutch locale its Debian installation made.
echo 'nl_NL.UTF-8 UTF-8' >>"$target/etc/locale.gen"
in_target locale-gen >/dev/null || fail "locale-gen failed"

as_user bash -c "cd $folder && ./install --monitor --no-start" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "install with its packages there failed"; }
prefix=$target/home/tv/.local/share/KorvelTV
for name in KorvelTV.bin KorvelUpdater korvel-feedcheck korvel-tv-start README.md KorvelTV.xml; do
  [ -f "$prefix/$name" ] || fail "$name not installed"
done
grep -qxF 'ExecStart="/home/tv/.local/share/KorvelTV/KorvelTV.bin"' \
  "$target/home/tv/.config/systemd/user/korvel-tv.service" || fail "no service for the installed program"
[ -f "$target/home/tv/.config/autostart/korvel-tv.desktop" ] || fail "no autostart entry"
[ -f "$target/home/tv/.local/share/applications/korvel-tv.desktop" ] || fail "no menu entry"
[ "$(stat -c %u "$prefix/KorvelTV.bin")" = 1000 ] || fail "the program is not the user's"

echo "--- every library found, no build tool there"
for name in KorvelTV.bin KorvelUpdater korvel-feedcheck; do
  in_target ldd "/home/tv/.local/share/KorvelTV/$name" >"$work/ldd.log" 2>&1 ||
    { cat "$work/ldd.log" >&2; fail "ldd failed on $name"; }
  ! grep 'not found' "$work/ldd.log" || fail "$name: libraries not found"
done
for tool in cc gcc g++ c++ clang cmake make ld; do
  ! in_target sh -c "command -v $tool" >/dev/null || fail "$tool is on the system"
done
dev_packages=$(in_target dpkg-query -W -f '${Package}\n' | grep -- '-dev$' || true)
[ -z "$dev_packages" ] || fail "-dev packages on the system: $dev_packages"

echo "--- the program on a virtual screen shows the ride list"
# The X server runs here; the program in the minbase system reaches it by its abstract socket.
start_display
mkdir -p "$prefix/KorvelTV/XML"
install -m 0644 -o 1000 -g 1000 "$here/../data/e2e/TV_KORVEL.XML" "$prefix/KorvelTV/XML/TV_KORVEL.XML"
"${as_user[@]}" DISPLAY="$DISPLAY" /home/tv/.local/share/KorvelTV/KorvelTV.bin >>"$E2E_DIR/program.log" 2>&1 &
E2E_APP_PID=$!
wait_until 30 visible_window '^TVMonitor$' || fail "monitor not shown"
monitor=$(the_visible_window '^TVMonitor$') || fail "not exactly one monitor window"
rides_shown() { take_shot "$monitor" && [ "$(pixel_at 240 50)" = 00ff00 ]; }
wait_until 30 rides_shown || fail "the ride list of the feed is not shown"
shown_ms=$(($(now_ms) - unpacked_at))
echo "ride list shown $((shown_ms / 1000)) s after unpacking ($(((shown_ms - apt_ms) / 1000)) s without apt-get)"
stop_program
echo "PASS"
