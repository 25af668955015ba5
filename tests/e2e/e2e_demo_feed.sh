#!/usr/bin/env bash
# The demonstration feed of scripts/run is written in the date layout of the regional settings the
# program reads it with, so the program reads every ride under each of them.
source "$(dirname "$0")/lib.sh"
demo=$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/demo-content.py
page=$(cd "$(dirname "$0")/../data/demo" && pwd)/welkom.rtf

# Locale, and the first ride's date and planned time: twenty minutes before the moment given.
while read -r locale datum tijdstip; do
  folder=$E2E_DIR/$locale
  LC_ALL='' LC_TIME='' LANG=$locale KORVEL_DEMO_NOW=2027-01-01T00:05 \
    python3 "$demo" "$folder" "$page" "$E2E_FEEDCHECK" >"$E2E_DIR/demo.log" 2>&1 ||
    { cat "$E2E_DIR/demo.log" >&2; fail "demo-content.py failed under $locale"; }
  feed=$folder/KorvelTV/XML/TV_KORVEL.XML
  grep -qF "<Datum>$datum</Datum>" "$feed" || fail "$locale: first date is not $datum: $(grep -m1 '<Datum>' "$feed")"
  grep -qF "<Tijdstip>$tijdstip</Tijdstip>" "$feed" || fail "$locale: first planned time is not $tijdstip"
  LC_ALL='' LANG=$locale "$E2E_FEEDCHECK" "$feed" >"$E2E_DIR/rides" 2>"$E2E_DIR/errors" ||
    fail "$locale: the feed does not read: $(cat "$E2E_DIR/errors")"
  [ "$(wc -l <"$E2E_DIR/rides")" = 12 ] || fail "$locale: $(wc -l <"$E2E_DIR/rides") rides read, not 12"
  echo "$locale: $datum $tijdstip, 12 rides read"
done <<'TABLE'
nl_NL.UTF-8 31-12-2026 31-12-2026 23:45
nl_BE.UTF-8 31/12/2026 31/12/2026 23:45
en_US.UTF-8 12/31/2026 12/31/2026 23:45
TABLE
echo "PASS"
