# shellcheck shell=bash
# The release an office installs as it is: KorvelTV-<version>-linux-<machine>.tar.gz, unpacking
# into KorvelTV-<version>/ with the three programs, korvel-tv-start, the README and `install`.
# Sourced by scripts/release and by the test that installs a release on a bare Debian system.
# Needs deps.sh sourced first.

# The packages that hold the libraries a program is linked with directly, one a line.
korvel_library_packages_of() {
  local program=$1 library path owners=
  for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    path=$(ldd "$program" | awk -v name="$library" '$1 == name && $3 ~ /^\// {print $3; exit}')
    # The loader itself: ldd shows it with its path alone.
    [ -n "$path" ] || path=$(ldd "$program" | awk -v name="$library" '$1 ~ "/" name "$" {print $1; exit}')
    [ -n "$path" ] || { echo "$program: $library not found" >&2; return 1; }
    # dpkg knows a library by the path it installed it at; /lib is a link to /usr/lib (usrmerge).
    owners+=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null) ||
      { echo "$program: no package holds $path" >&2; return 1; }
    owners+=$'\n'
  done
  printf '%s' "$owners" | sed -n 's/^\([^:,]*\)\(:[^:]*\)\?: .*$/\1/p' | sort -u
}

# korvel_make_bundle VERSION PROGRAMS OUTPUT: packs KorvelTV.bin, KorvelUpdater and
# korvel-feedcheck from the folder PROGRAMS with this tree's installer, start script and README.
# Refuses a program linked with a library that the installer would not ask for.
korvel_make_bundle() {
  local version=$1 programs=$2 output=$3 root stage folder program packages package status=0
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  for program in KorvelTV.bin KorvelUpdater korvel-feedcheck; do
    [ -f "$programs/$program" ] || { echo "no $program in $programs" >&2; return 1; }
    packages=$(korvel_library_packages_of "$programs/$program") || return 1
    for package in $packages; do
      case " ${KORVEL_LIBRARY_PACKAGES[*]} ${KORVEL_RUNTIME_PACKAGES[*]} " in
        *" $package "*) ;;
        *)
          echo "$program is linked with a library of $package, which the installer does not ask" \
            "for: add it to KORVEL_LIBRARY_PACKAGES in scripts/lib/deps.sh" >&2
          status=1 ;;
      esac
    done
  done
  ((status == 0)) || return 1
  stage=$(mktemp -d)
  folder=$stage/KorvelTV-$version
  mkdir "$folder"
  install -m 0755 "$programs/KorvelTV.bin" "$programs/KorvelUpdater" "$programs/korvel-feedcheck" \
    "$root/scripts/lib/korvel-tv-start" "$folder/"
  install -m 0644 "$root/README.md" "$folder/README.md"
  # The installer with the package sets written in, in place of the line that reads deps.sh.
  {
    sed '/# korvel:package-sets$/,$d' "$root/scripts/lib/korvel-install"
    echo '# The package sets, from scripts/lib/deps.sh of the source tree this release was made from.'
    declare -p KORVEL_LIBRARY_PACKAGES KORVEL_RUNTIME_PACKAGES
    declare -f korvel_missing_packages korvel_install_packages korvel_ensure_locales \
      korvel_require_packages
    sed '1,/# korvel:package-sets$/d' "$root/scripts/lib/korvel-install"
  } >"$folder/install"
  chmod 0755 "$folder/install"
  bash -n "$folder/install" || status=1
  # Owned by whoever unpacks it, in an order that does not depend on the file system.
  ((status == 0)) && tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name \
    -czf "$output.new" "KorvelTV-$version" && mv -f "$output.new" "$output" || status=1
  rm -rf "$stage"
  return $status
}
