# Shared pieces of the Windows runs under Wine: sourced after lib.sh. A fresh Wine prefix in the
# run's folder on the run's own X display (icewm with its notification area), the Windows fonts the
# program asks for by name mapped to the metric-compatible ones, and the Linux processes of the
# Windows programs of this prefix only (other runs on the machine have their own).
wine=${KORVEL_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || fail "no Wine loader (Debian's wine64 package)"
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

end_wine() { "$wineserver" -k 2>/dev/null || true; }

wine_font() {
  "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${1%%=*}" /t REG_SZ \
    /d "${1#*=}" /f >/dev/null 2>&1
}

start_wine() {
  start_display
  export WINEPREFIX=$E2E_DIR/wine WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
  export LANG=nl_NL.UTF-8 LC_ALL=
  "$wine" wineboot -i >"$E2E_DIR/wineboot.log" 2>&1 || fail "wineboot could not make a prefix"
  local pair
  for pair in "Arial=Liberation Sans" "Tahoma=Liberation Sans" "Times New Roman=Liberation Serif" \
    "Courier New=Liberation Mono" "Calibri=Carlito" "Cambria=Caladea"; do
    # Once seen failing on a busy machine right after the prefix was made: a second try is given.
    wine_font "$pair" || wine_font "$pair" || fail "cannot set the font replacement ${pair%%=*}"
  done
  trap 'status=$?; end_wine; (exit $status); e2e_cleanup' EXIT
}

# The Linux process ids of the Windows program NAME (KorvelTV.exe, ...) running in this prefix.
wine_pids() {
  local pid
  for pid in $(pgrep -f -- "$1" 2>/dev/null); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qiF -- "$1" || continue
    echo "$pid"
  done
}
wine_pid() {
  local pids
  pids=$(wine_pids "$1")
  [ -n "$pids" ] && [ "$(echo "$pids" | wc -l)" = 1 ] && echo "$pids"
}
# Exactly one process NAME runs, and it is not the one given (a restart's new process).
another_one_runs() {
  local pid
  pid=$(wine_pid "$1") && [ "$pid" != "${2:-}" ]
}
none_runs() { [ -z "$(wine_pids "$1")" ]; }

# The prefix's Windows path of a Linux path under it, and back.
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# The process has ended; a Wine process's ended child may stay a zombie until its parent ends.
gone() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
