# Installs whatever the project needs that this Debian 12 machine lacks; quick when all is there.
# Sourced by scripts/run and scripts/test.

KORVEL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-liberation fonts-dejavu-core fontconfig
  xvfb xauth icewm xdotool x11-utils
  nginx tinyproxy openssl curl
  locales python3
)

korvel_install_deps() {
  local missing=()
  local package
  for package in "${KORVEL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages need root: ${missing[*]}" >&2
      return 1
    fi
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
