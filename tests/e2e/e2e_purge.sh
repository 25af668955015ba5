#!/usr/bin/env bash
# scripts/install --uninstall and --uninstall --purge on program folders set up by hand, with
# stand-in programs (no build of the program needed): everything the program, its updater and the
# installer leave is removed; the office's own files, a share linked or mounted as the data folder,
# and what a link points to are left whole and named in the output; the status says whether the
# program folder is gone.
source "$(dirname "$0")/lib.sh" "${1:-}" "${2:-}"
install_script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/install

# A private home and no display and no user service manager: nothing of the machine's user changes.
mkdir -p "$E2E_DIR/home" "$E2E_DIR/config" "$E2E_DIR/runtime" "$E2E_DIR/build" "$E2E_DIR/stubs"
chmod 700 "$E2E_DIR/runtime"
export HOME=$E2E_DIR/home XDG_CONFIG_HOME=$E2E_DIR/config XDG_RUNTIME_DIR=$E2E_DIR/runtime
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_DATA_HOME
# Every package counts as installed, so the install never reaches for apt-get.
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$E2E_DIR/stubs/dpkg-query"
build=$E2E_DIR/build
printf '#!/bin/sh\nexit 0\n' >"$build/KorvelTV.bin"
printf '#!/bin/sh\nexit 0\n' >"$build/korvel-feedcheck"
chmod +x "$E2E_DIR/stubs/dpkg-query" "$build/KorvelTV.bin" "$build/korvel-feedcheck"
export PATH=$E2E_DIR/stubs:$PATH

# What the running program, its updater and the installer add beside the installed programs.
leftovers=(KorvelTV.bin.previous KorvelUpdater KorvelUpdater.new korvel-feedcheck.previous.new
  README.md README.md.previous .KorvelTV.bin.new .korvel-tv-start.new KorvelTV.lock
  KorvelTV.lock.rmlock KorvelUpdater.log KorvelUpdater.journal)
settings=(KorvelTV.xml KorvelTVTitels.xml KorvelTV.xml.bak KorvelTVTitels.xml.bak
  KorvelTV.xml.q7Z0aB KorvelTVTitels.xml.000000 KorvelTV.xml.new)
feed=(KorvelTV/XML/TV_KORVEL.XML KorvelTV/XML/TV_KORVEL_PUB_1.RTF KorvelTV/XML/TV_KORVEL_PUB_12.RTF)
ours=(KorvelTV.bin korvel-feedcheck korvel-tv-start "${leftovers[@]}" "${settings[@]}" "${feed[@]}")

case_number=0
# A fresh program folder as the installer leaves it, with the program's leftovers and settings.
set_up() {
  prefix=$E2E_DIR/case$((++case_number))/KorvelTV
  "$install_script" --from-build "$build" --no-autostart --no-start --prefix "$prefix" \
    >"$E2E_DIR/install.log" 2>&1 || { cat "$E2E_DIR/install.log" >&2; fail "install failed"; }
  [ -x "$prefix/KorvelTV.bin" ] || fail "stand-in program not installed"
  local name
  for name in "${leftovers[@]}" "${settings[@]}"; do echo "$name" >"$prefix/$name"; done
}

# The data folders as the program makes them, with the feed and two pages.
add_feed() {
  mkdir -p "$prefix/KorvelTV/LOGS" "$prefix/KorvelTV/XML"
  local name
  for name in "${feed[@]}"; do echo "$name" >"$prefix/$name"; done
}

# uninstall [OPTION...]: runs the uninstall on $prefix; its output in $log, its status in $status.
log=$E2E_DIR/uninstall.log
uninstall() {
  status=0
  "$install_script" --prefix "$prefix" --uninstall "$@" >"$log" 2>&1 || status=$?
  echo "\$ scripts/install --uninstall $* (status $status)"
  sed 's/^/  /' "$log"
}

ours_gone() {
  local name
  for name in "${ours[@]}"; do
    [ ! -e "$prefix/$name" ] && [ ! -L "$prefix/$name" ] || fail "$name left in $prefix"
  done
}

said() { grep -qxF -- "$1" "$log" || fail "not said: $1"; }

echo "--- plain --uninstall: the program's files go, the data stays"
set_up
add_feed
ln -sfn "$E2E_DIR/updater-elsewhere" "$prefix/KorvelUpdater"
echo "the office's updater" >"$E2E_DIR/updater-elsewhere"
uninstall
((status == 0)) || fail "uninstall ended with status $status"
for name in KorvelTV.bin korvel-feedcheck korvel-tv-start "${leftovers[@]}"; do
  [ ! -e "$prefix/$name" ] && [ ! -L "$prefix/$name" ] || fail "$name left by the uninstall"
done
for name in "${settings[@]}" "${feed[@]}"; do
  [ "$(cat "$prefix/$name")" = "$name" ] || fail "$name changed by the uninstall"
done
[ "$(cat "$E2E_DIR/updater-elsewhere")" = "the office's updater" ] || fail "a link to a program was followed"
said "Removed $prefix/KorvelTV.bin.previous"
said "Removed $prefix/KorvelUpdater.log"
said "Kept the feed, the pages and the settings in $prefix (--purge removes them)."

# Each case: the office's files in the program folder ("@name": a link to a file elsewhere). With
# none the folder is gone and the status 0; otherwise each stays, is named, and the status is 1.
purge_cases=(
  ""
  "KorvelTV/XML/dispatch.db"
  "KorvelTV/XML/TV_KORVEL_PUB_01.RTF KorvelTV/XML/tv_korvel.xml KorvelTV/LOGS/ritten.log \
   KorvelTV.xml.abc12 KorvelTV.xml.ab-12c KorvelUpdater.older @KorvelTV/XML/TV_KORVEL_PUB_3.RTF"
)
for row in "${purge_cases[@]}"; do
  read -ra office <<<"$row"
  echo "--- purge of plain folders, the office's files: ${office[*]:-none}"
  set_up
  add_feed
  for name in "${office[@]}"; do
    if [ "${name:0:1}" = @ ]; then
      echo "elsewhere" >"$E2E_DIR/elsewhere"
      ln -s "$E2E_DIR/elsewhere" "$prefix/${name:1}"
    else
      echo "office: $name" >"$prefix/$name"
    fi
  done
  uninstall --purge
  ours_gone
  if ((${#office[@]} == 0)); then
    ((status == 0)) || fail "purge ended with status $status"
    [ ! -e "$prefix" ] || fail "program folder left: $(ls -AR "$prefix")"
    said "Removed $prefix"
    ! grep -q '^Kept ' "$log" || fail "something kept"
    continue
  fi
  ((status == 1)) || fail "purge that kept files ended with status $status"
  said "Not everything was removed: see the lines above."
  for name in "${office[@]}"; do
    if [ "${name:0:1}" = @ ]; then
      name=${name:1}
      [ "$(readlink "$prefix/$name")" = "$E2E_DIR/elsewhere" ] || fail "link $name not kept"
      [ "$(cat "$E2E_DIR/elsewhere")" = "elsewhere" ] || fail "the file behind link $name changed"
      said "Kept $prefix/$name: it is a symbolic link to $E2E_DIR/elsewhere; the file it points to was not touched"
    else
      [ "$(cat "$prefix/$name")" = "office: $name" ] || fail "the office's $name not kept"
      folder=$prefix
      [ "$(dirname "$name")" = . ] || folder=$prefix/$(dirname "$name")
      line=$(grep -F "Kept $folder: it holds files that are not the program's: " "$log" || true)
      [[ $line == *"$(basename "$name")"* ]] || fail "the office's $name not named"
    fi
  done
done

# Each case: how the share comes in (link or mount) and where (the feed folder or the data folder).
# The share holds the feed, a page and the dispatch program's own file; all stay as they were.
share_cases=("link KorvelTV/XML" "link KorvelTV" "mount KorvelTV/XML" "mount KorvelTV")
can_mount=
if [ "$(id -u)" != 0 ]; then
  can_mount="not run as root"
elif ! command -v unshare >/dev/null; then
  can_mount="unshare is not installed"
elif ! mkdir -p "$E2E_DIR/probe/a" "$E2E_DIR/probe/b" ||
  ! unshare -m --propagation private mount --bind "$E2E_DIR/probe/a" "$E2E_DIR/probe/b" 2>/dev/null; then
  can_mount="no bind mount in a mount namespace of its own here"
fi
for share_case in "${share_cases[@]}"; do
  read -r how where <<<"$share_case"
  echo "--- purge with $where a share, by $how"
  if [ "$how" = mount ] && [ -n "$can_mount" ]; then
    echo "SKIP: $can_mount: a share mounted on $where is not checked."
    continue
  fi
  set_up
  share=$E2E_DIR/share$case_number
  files=$share
  [ "$where" = KorvelTV/XML ] || files=$share/XML
  mkdir -p "$files"
  printf 'feed of the dispatch program\r\n' >"$files/TV_KORVEL.XML"
  printf '{\\rtf1 page}' >"$files/TV_KORVEL_PUB_1.RTF"
  head -c 4096 /dev/urandom >"$files/dispatch.db"
  cp -a "$share" "$share.before"
  mkdir -p "$(dirname "$prefix/$where")"
  if [ "$how" = link ]; then
    ln -s "$share" "$prefix/$where"
    uninstall --purge
    kept="it is a symbolic link to $share; the folder it points to was not touched"
  else
    mkdir -p "$prefix/$where"
    # The mount lives in a mount namespace of its own and ends with the purge.
    status=0
    unshare -m --propagation private bash -c 'mount --bind "$1" "$2" || exit 99; shift 2; exec "$@"' \
      _ "$share" "$prefix/$where" "$install_script" --prefix "$prefix" --uninstall --purge \
      >"$log" 2>&1 || status=$?
    echo "\$ scripts/install --uninstall --purge, $share mounted on $prefix/$where (status $status)"
    sed 's/^/  /' "$log"
    kept="it is a mount point (a share); its files are not the program's to remove"
  fi
  diff -r --no-dereference "$share.before" "$share" || fail "the share changed"
  ((status == 1)) || fail "purge beside a share ended with status $status"
  said "Kept $prefix/$where: $kept"
  said "Not everything was removed: see the lines above."
  for name in KorvelTV.bin korvel-feedcheck korvel-tv-start "${leftovers[@]}" "${settings[@]}"; do
    [ ! -e "$prefix/$name" ] && [ ! -L "$prefix/$name" ] || fail "$name left beside the share"
  done
done
echo "PASS"
