#!/usr/bin/env bash
# FIFOs without a writer in place of both settings files and the feed: the program must not wait on
# them. Its main window shows, it ends normally on SIGTERM, and the FIFOs are left as they were.
source "$(dirname "$0")/lib.sh"

start_display
make_program_folder
mkdir -p "$E2E_FOLDER/KorvelTV/XML"
mkfifo "$E2E_FOLDER/KorvelTV.xml" "$E2E_FOLDER/KorvelTVTitels.xml" \
  "$E2E_FOLDER/KorvelTV/XML/TV_KORVEL.XML"
start_program

wait_until 15 visible_window '^Korvel® Brello - v1\.0\.0\.0$' ||
  fail "main window not shown with FIFOs as settings files"

stop_program
for fifo in KorvelTV.xml KorvelTVTitels.xml; do
  [ -p "$E2E_FOLDER/$fifo" ] || fail "$fifo was replaced"
done
echo "PASS"
