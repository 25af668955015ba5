#!/usr/bin/env bash
# The end of a run with no room left for any file (a file-size limit of 0 stands in for a full
# disk): the program ends normally on SIGTERM, and the settings files of the previous run stay
# exactly as they were, neither emptied nor cut short.
source "$(dirname "$0")/lib.sh"
data=$(cd "$(dirname "$0")/../data/e2e" && pwd)

start_display
make_program_folder
mkdir -p "$E2E_FOLDER/KorvelTV/XML"
cp "$data/KorvelTV.first-run.xml" "$E2E_FOLDER/KorvelTV.xml"
cp "$data/KorvelTVTitels.never-shown.xml" "$E2E_FOLDER/KorvelTVTitels.xml"
# Changed settings, so that the end of the run has something new to write.
sed -i 's|<AutoBrello_Checked>FALSE<|<AutoBrello_Checked>NO<|' "$E2E_FOLDER/KorvelTV.xml"
cp "$E2E_FOLDER/KorvelTV.xml" "$E2E_DIR/KorvelTV.before"
(
  ulimit -f 0
  cd / && LANG=nl_NL.UTF-8 LC_ALL='' exec "$E2E_FOLDER/KorvelTV.bin" >>"$E2E_DIR/program.log" 2>&1
) &
E2E_APP_PID=$!

wait_until 15 visible_window '^Korvel® Brello - v1\.0\.0\.0$' || fail "main window not shown"
stop_program
cmp "$E2E_FOLDER/KorvelTV.xml" "$E2E_DIR/KorvelTV.before" || fail "KorvelTV.xml changed"
cmp "$E2E_FOLDER/KorvelTVTitels.xml" "$data/KorvelTVTitels.never-shown.xml" ||
  fail "KorvelTVTitels.xml changed"
leftovers=$(find "$E2E_FOLDER" -maxdepth 1 -name 'KorvelTV*.xml.*')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
echo "PASS"
