#!/usr/bin/env bash
# The whole road of an update, as a user takes it: the main window's "UPDATE CONTROLE", the notice
# dialog's "Download en installeer", OK on the box that says the updater starts. First a release
# that an attacker altered on the server (its manifest digest matching the altered file): the
# updater refuses it and the old program comes back. Then the real release: within 30 s the folder
# runs 1.0.0.1, the settings kept their values and the previous files are kept as *.previous.
#
# Arguments: KorvelTV 1.0.0.0, korvel-feedcheck, KorvelTV 1.0.0.1, the updater and the release
# packer, all test builds (their manifest URL and the updater's key come from the environment).
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/update_lib.sh"
NEW_PROGRAM=$3
UPDATER=$4
PACK=$5
# The programs the updater started are not our children: end every copy in the run's folder.
stop_folder_programs() {
  pkill -KILL -f "^$E2E_FOLDER/KorvelTV.bin" 2>/dev/null || true
  pkill -KILL -f "^$E2E_FOLDER/KorvelUpdater" 2>/dev/null || true
}
trap 'status=$?; set +e; stop_folder_programs; stop_nginx; [ "$status" = 0 ] || cat "$E2E_FOLDER/KorvelUpdater.log" >&2 2>/dev/null; (exit $status); e2e_cleanup' EXIT

main_window() { the_visible_window '^Korvel® Brello - v1\.0\.0\.0$'; }
folder_program_runs() { pgrep -f "^$E2E_FOLDER/KorvelTV.bin" >/dev/null; }

# Runs the update from the main window of a running 1.0.0.0, up to the end of that program.
update_from_main_window() {
  click_through_update '^Korvel® Brello - v1\.0\.0\.0$'
  confirm_update_until 20 program_ended
  wait "$E2E_APP_PID" || fail "the program ended with an error for the updater"
  E2E_APP_PID=
}
program_ended() { ! kill -0 "$E2E_APP_PID" 2>/dev/null; }

start_display
make_program_folder
cp "$UPDATER" "$E2E_FOLDER/KorvelUpdater"
cp "$2" "$E2E_FOLDER/korvel-feedcheck"
# Settings that differ from the defaults, so that keeping them shows.
sed -e 's|<BrelloUpdate_Position>1<|<BrelloUpdate_Position>7<|' \
  -e 's|<Internationaal_Checked>FALSE<|<Internationaal_Checked>TRUE<|' \
  "$(dirname "$0")/../data/e2e/KorvelTV.first-run.xml" >"$E2E_FOLDER/KorvelTV.xml"

# A key pair of this run's own, and the release signed with it.
openssl genpkey -algorithm ed25519 -out "$E2E_DIR/maker.pem" 2>/dev/null
export KORVEL_UPDATER_PUBLIC_KEY
KORVEL_UPDATER_PUBLIC_KEY=$(korvel_public_key_hex "$E2E_DIR/maker.pem")
release=$E2E_DIR/KorvelTV-1.0.0.1-linux-x86_64.korvel
make_release "$PACK" "$E2E_DIR/maker.pem" 1.0.0.1 "$NEW_PROGRAM" "$UPDATER" "$2" "$release"

start_nginx
export KORVEL_TEST_UPDATE_FILE_URL=$NGINX_URL/liveupdate/KorvelTV/Updates.txt
# The downloaded file goes to the temporary folder of the run.
export TMPDIR=$E2E_DIR/tmp
mkdir -p "$TMPDIR"

# 1. An altered release: one byte of the program changed, the manifest's digest made to match.
tampered=$E2E_DIR/tampered/KorvelTV-1.0.0.1-linux-x86_64.korvel
mkdir -p "$(dirname "$tampered")"
cp "$release" "$tampered"
printf '\x01' | dd of="$tampered" bs=1 seek=4000 conv=notrunc status=none
publish "$tampered"
original_sum=$(sha256sum "$E2E_FOLDER/KorvelTV.bin" | cut -d' ' -f1)
start_program
update_from_main_window
wait_until 30 grep -q 'signature' "$E2E_FOLDER/KorvelUpdater.log" ||
  fail "the updater did not refuse the altered release"
wait_until 30 visible_window '^Korvel® Brello - v1\.0\.0\.0$' ||
  fail "the old program did not come back after the refused release"
[ "$(sha256sum "$E2E_FOLDER/KorvelTV.bin" | cut -d' ' -f1)" = "$original_sum" ] ||
  fail "the refused release changed the program"
ls "$E2E_FOLDER"/*.previous >/dev/null 2>&1 && fail "a refused release left *.previous files"
# End the restarted 1.0.0.0 normally, so that it writes its settings.
pkill -TERM -f "^$E2E_FOLDER/KorvelTV.bin"
wait_until 20 bash -c "! pgrep -f '^$E2E_FOLDER/KorvelTV.bin'" || fail "1.0.0.0 did not end"

# 2. The real release.
publish "$release"
start_program
update_from_main_window
wait_until 30 visible_window '^Korvel® Brello - v1\.0\.0\.1$' || fail "1.0.0.1 does not run"
for file in KorvelTV.bin KorvelUpdater korvel-feedcheck; do
  [ -f "$E2E_FOLDER/$file.previous" ] || fail "no $file.previous"
done
cmp -s "$E2E_FOLDER/KorvelTV.bin" "$NEW_PROGRAM" || fail "KorvelTV.bin is not the new program"
ls "$TMPDIR"/*.korvel >/dev/null 2>&1 && fail "the installation file was not deleted"
pkill -TERM -f "^$E2E_FOLDER/KorvelTV.bin"
wait_until 20 bash -c "! pgrep -f '^$E2E_FOLDER/KorvelTV.bin'" || fail "1.0.0.1 did not end"
grep -q $'<BrelloUpdate_Position>7</BrelloUpdate_Position>\r' "$E2E_FOLDER/KorvelTV.xml" ||
  fail "the settings lost their values"
grep -q $'<Internationaal_Checked>TRUE</Internationaal_Checked>\r' "$E2E_FOLDER/KorvelTV.xml" ||
  fail "the settings lost their values"
echo "PASS"
