#!/usr/bin/env bash
# "UPDATE CONTROLE" in the real program on Xvfb against nginx: a newer manifest version opens the
# notice dialog, an equal one the information box. The program must have been built for a local
# manifest and as version 9.0.0.17, for example:
#   cmake -S . -B build/try -DKORVEL_VERSION=9.0.0.17 \
#     -DKORVEL_UPDATE_FILE_URL=http://127.0.0.1:8080/liveupdate/KorvelTV/Updates.txt
#   cmake --build build/try --target KorvelTV
#   tests/e2e/update_check_manual.sh build/try/src/KorvelTV.bin
# The manifest address is compiled in, so this script is not among the e2e_*.sh runs of ctest,
# which get the release build; nginx serves on the port the build names.
source "$(dirname "$0")/lib.sh"

# The address is compiled in as UTF-16 text.
url=$(python3 - "$E2E_PROGRAM" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
for start in (0, 1):
    text = data[start:len(data) - (len(data) - start) % 2].decode('utf-16-le', errors='replace')
    found = re.search(r'http://127\.0\.0\.1:[0-9]+/liveupdate/KorvelTV/Updates\.txt', text)
    if found:
        print(found.group(0))
        break
PY
)
[ -n "$url" ] || fail "the program was not built for a manifest on http://127.0.0.1"
port=${url#http://127.0.0.1:}
port=${port%%/*}

E2E_NGINX_PID=
stop_nginx() {
  if [ -n "$E2E_NGINX_PID" ]; then
    kill -TERM "$E2E_NGINX_PID" 2>/dev/null || true
    wait "$E2E_NGINX_PID" 2>/dev/null || true
  fi
}
trap 'stop_nginx; e2e_cleanup' EXIT

web=$E2E_DIR/web
mkdir -p "$web/www/liveupdate/KorvelTV"
cat >"$web/nginx.conf" <<EOF
master_process off;
worker_processes 1;
events { worker_connections 64; }
http {
  access_log $web/access.log;
  client_body_temp_path $web/body; proxy_temp_path $web/proxy; fastcgi_temp_path $web/fastcgi;
  uwsgi_temp_path $web/uwsgi; scgi_temp_path $web/scgi;
  types { text/plain txt; }
  server { listen 127.0.0.1:$port; root $web/www; }
}
EOF
manifest() {
  printf '[KorvelTV]\r\nVersion=%s\r\nReadmeFileURL=http://127.0.0.1:%s/liveupdate/KorvelTV/Leesmij.txt\r\n' \
    "$1" "$port" >"$web/www/liveupdate/KorvelTV/Updates.txt"
}
printf 'Nieuw in deze versie:\r\n- een betere klok\r\n' >"$web/www/liveupdate/KorvelTV/Leesmij.txt"
manifest 9.0.0.18
nginx -p "$web" -c "$web/nginx.conf" -g "daemon off; pid $web/nginx.pid; error_log $web/error.log;" \
  >"$web/output.log" 2>&1 &
E2E_NGINX_PID=$!
wait_until 10 curl --silent --fail --noproxy '*' -o /dev/null "$url" ||
  fail "nginx does not serve on port $port (is it free?)"

start_display
make_program_folder
start_program
main=
wait_until 15 the_visible_window '^Korvel® Brello - v9\.0\.0\.17$' || fail "main window not shown"
main=$(the_visible_window '^Korvel® Brello - v9\.0\.0\.17$')

# The button "UPDATE CONTROLE" lies at 16, 248 (209 x 33) on the page below the menu bar.
click_update() {
  local x y w h
  read -r x y w h <<<"$(window_geometry "$main")"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  local bar_y
  for bar_y in 0 20 24 28 32; do
    xdotool mousemove $((x + 100)) $((y + 248 + 16 + bar_y)) click 1
    wait_until 2 visible_window "$1" && return 0
  done
  return 1
}

click_update '^Nieuwe versie is beschikbaar$' || fail "no notice dialog for a newer version"
grep -q 'GET /liveupdate/KorvelTV/Leesmij.txt HTTP/1.0' "$web/access.log" || fail "readme not fetched"
dialog=$(the_visible_window '^Nieuwe versie is beschikbaar$')
xdotool windowactivate --sync "$dialog" key Return 2>/dev/null || xdotool key Return
wait_until 5 bash -c "! xdotool search --onlyvisible --name '^Nieuwe versie is beschikbaar$'" ||
  fail "OK does not close the notice dialog"

manifest 9.0.0.17
click_update '^Korvel® informatie$' || fail "no information box for an equal version"
visible_window '^Nieuwe versie is beschikbaar$' >/dev/null && fail "notice dialog for an equal version"
box=$(the_visible_window '^Korvel® informatie$')
xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
wait_until 5 bash -c "! xdotool search --onlyvisible --name '^Korvel® informatie$'" ||
  fail "OK does not close the information box"
stop_program
echo "PASS"
