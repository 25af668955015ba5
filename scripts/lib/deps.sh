# Installs whatever the project needs that this Debian 12 machine lacks; quick when all is there.
# Sourced by scripts/run, scripts/install, scripts/test and the page corpus's make-corpus.sh.
#
# The sets: what the program needs to build and run on the TV PC (korvel_install_deps), and on
# top of that what the tests need (korvel_install_test_deps): compilers for fuzzing, test
# libraries, test servers and the X tools of the end-to-end runs. A TV PC never gets the test set;
# only scripts/run on a machine without a display adds the virtual screen (headless set). The
# corpus set is for remaking the test pages and nothing else.

# Build tools and the libraries the program is compiled against.
KORVEL_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libcurl4-openssl-dev libssl-dev zlib1g-dev libsystemd-dev
  python3
)

# What the program needs at run time: fonts that stand in for the Windows fonts that the windows
# and the pages ask for (Arial, Tahoma, Times New Roman, Courier New: Liberation; Calibri: Carlito;
# Cambria: Caladea), certificates for https update checks, the locales of the regional settings.
# Greek and Cyrillic come with Liberation and DejaVu, Hebrew and Arabic with DejaVu Sans, which
# also shows the symbol fonts' characters; Thai needs Loma. Chinese, Japanese and Korean pages
# need fonts-noto-cjk, which is large and left to the offices that show such pages (README).
# qt6-wayland is Qt's platform plugin for Wayland sessions (GNOME's default on Debian 12).
KORVEL_RUNTIME_PACKAGES=(
  fonts-liberation fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fontconfig
  fonts-tlwg-loma-ttf ca-certificates locales qt6-wayland
)

# The shared libraries the three programs are linked with. A build gets them with the -dev
# packages; a ready-made release needs them named. scripts/release refuses to pack a program that
# links a library of a package named in no run-time set.
KORVEL_LIBRARY_PACKAGES=(
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6
  libcurl4 libssl3 libsystemd0 libxcb1 zlib1g libstdc++6 libgcc-s1 libc6
)

# A virtual screen with a window manager and a screenshot tool: what scripts/run needs to show the
# program on a machine without a display (and only then), and what the end-to-end tests run on.
KORVEL_HEADLESS_PACKAGES=(xvfb xauth icewm x11-utils x11-apps)

# Tests only. weston runs the monitor on a Wayland session (its headless back end); picom is a
# compositing window manager, as GNOME Shell and KDE are; debootstrap makes the bare Debian system
# that a release is installed into.
KORVEL_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  "${KORVEL_HEADLESS_PACKAGES[@]}" xdotool x11-xserver-utils libxss1 libxfixes3 dbus-daemon weston
  picom
  nginx tinyproxy openssl curl
  python3-lxml libxml2-utils desktop-file-utils debootstrap
)

# Remaking the page corpus (tests/data/rtf/corpus/make-corpus.sh) only: the word processors whose
# exports the corpus holds and the PDF-to-PNG step of its references. The tests read only the
# committed results and never need these.
KORVEL_CORPUS_PACKAGES=(libreoffice-writer-nogui abiword poppler-utils python3)

# The Windows build on this machine (scripts/build-windows): MinGW-w64 with the thread model the
# SDK's Qt was built with, zlib for it, Qt's host tools (moc, rcc, uic) of the SDK's version,
# GoogleTest's sources for the Windows test programs, Wine to run them on a virtual X display, xz
# for the SDK archive and NSIS for the per-user installer.
KORVEL_WINDOWS_PACKAGES=(
  cmake ninja-build xz-utils
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  qt6-base-dev qt6-base-dev-tools googletest wine64 nsis "${KORVEL_HEADLESS_PACKAGES[@]}"
)

korvel_install_deps() {
  korvel_install_packages "${KORVEL_BUILD_PACKAGES[@]}" "${KORVEL_LIBRARY_PACKAGES[@]}" \
    "${KORVEL_RUNTIME_PACKAGES[@]}"
}

# Making a release (scripts/release) signs it with the openssl command.
KORVEL_RELEASE_PACKAGES=(openssl)

korvel_install_release_deps() {
  korvel_install_packages "${KORVEL_BUILD_PACKAGES[@]}" "${KORVEL_LIBRARY_PACKAGES[@]}" \
    "${KORVEL_RUNTIME_PACKAGES[@]}" \
    "${KORVEL_RELEASE_PACKAGES[@]}"
}

korvel_install_headless_deps() {
  korvel_install_packages "${KORVEL_HEADLESS_PACKAGES[@]}"
}

korvel_install_test_deps() {
  korvel_install_packages "${KORVEL_BUILD_PACKAGES[@]}" "${KORVEL_LIBRARY_PACKAGES[@]}" \
    "${KORVEL_RUNTIME_PACKAGES[@]}" \
    "${KORVEL_TEST_PACKAGES[@]}"
}

# The Windows test programs ask for the Windows fonts by name too: the runtime set's fonts stand
# in for them under Wine.
korvel_install_windows_deps() {
  korvel_install_packages "${KORVEL_WINDOWS_PACKAGES[@]}" "${KORVEL_RUNTIME_PACKAGES[@]}"
}

# Remaking the Windows SDK from Debian's source packages (scripts/build-windows-sdk) only:
# dpkg-dev unpacks them; OpenSSL's build is Perl and make.
KORVEL_WINDOWS_SDK_PACKAGES=(dpkg-dev make perl)

korvel_install_windows_sdk_deps() {
  korvel_install_packages "${KORVEL_WINDOWS_PACKAGES[@]}" "${KORVEL_WINDOWS_SDK_PACKAGES[@]}"
}

# Packages of the given list that are not installed, one a line.
korvel_missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
      echo "$package"
    fi
  done
}

# korvel_require_packages COMMAND PACKAGE...: what is missing of the packages is installed when run
# as root; otherwise it is named with the one command that installs it, and this fails. COMMAND
# is what to run again afterwards.
korvel_require_packages() {
  local command=$1 missing=()
  shift
  if ! command -v dpkg-query >/dev/null; then
    echo "No dpkg on this machine: not checking packages (needed: $*)."
    return 0
  fi
  mapfile -t missing < <(korvel_missing_packages "$@")
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -eq 0 ]; then
    korvel_install_packages "${missing[@]}"
    return
  fi
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them (once, as an administrator) with:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "then run $command again." >&2
  return 1
}

korvel_install_packages() {
  local missing=()
  mapfile -t missing < <(korvel_missing_packages "$@")
  if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages need root: ${missing[*]}. Install them with:" >&2
      echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
      return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  korvel_ensure_locales
}

# The tests read values by Dutch and Belgian regional settings; make sure the C library knows them
# too, so the program starts in them without complaint.
korvel_ensure_locales() {
  local wanted=(nl_NL.UTF-8 nl_BE.UTF-8 en_US.UTF-8)
  local have
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf8/utf-8/')
  local missing=0 name
  for name in "${wanted[@]}"; do
    echo "$have" | grep -qx "$(echo "$name" | tr 'A-Z' 'a-z')" || missing=1
  done
  if ((missing)) && [ "$(id -u)" -eq 0 ]; then
    for name in "${wanted[@]}"; do
      grep -q "^$name UTF-8" /etc/locale.gen 2>/dev/null || echo "$name UTF-8" >> /etc/locale.gen
    done
    locale-gen >/dev/null
  fi
}
