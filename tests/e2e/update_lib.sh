# Shared pieces of the update runs: a test server for the manifest and the installation files
# (nginx on 127.0.0.1), and the user's road through the dialogs. Sourced after lib.sh.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/release-sign.sh"
NGINX_PID=

stop_nginx() {
  if [ -n "$NGINX_PID" ]; then
    kill -TERM "$NGINX_PID" 2>/dev/null || true
    wait "$NGINX_PID" 2>/dev/null || true
    NGINX_PID=
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

start_nginx() {
  local www=$E2E_DIR/www port attempt
  mkdir -p "$E2E_DIR/nginx" "$www"
  echo ready >"$www/ready.txt"
  for attempt in 1 2 3; do
    port=$(free_port)
    cat >"$E2E_DIR/nginx/nginx.conf" <<CONF
master_process off;
worker_processes 1;
events { worker_connections 64; }
http {
  access_log $E2E_DIR/nginx/access.log;
  client_body_temp_path $E2E_DIR/nginx/body; proxy_temp_path $E2E_DIR/nginx/proxy;
  fastcgi_temp_path $E2E_DIR/nginx/fastcgi; uwsgi_temp_path $E2E_DIR/nginx/uwsgi;
  scgi_temp_path $E2E_DIR/nginx/scgi;
  types { text/plain txt; }
  default_type application/octet-stream;
  server { listen 127.0.0.1:$port; root $www; }
}
CONF
    nginx -p "$E2E_DIR/nginx" -c "$E2E_DIR/nginx/nginx.conf" \
      -g "daemon off; pid $E2E_DIR/nginx/nginx.pid; error_log $E2E_DIR/nginx/error.log;" &
    NGINX_PID=$!
    if wait_until 5 curl -sf -o /dev/null "http://127.0.0.1:$port/ready.txt"; then
      NGINX_URL=http://127.0.0.1:$port
      return 0
    fi
    stop_nginx
  done
  fail "nginx did not start: $(cat "$E2E_DIR/nginx/error.log" 2>/dev/null)"
}

# make_release PACKTOOL KEYFILE VERSION PROGRAM UPDATER FEEDCHECK OUTPUT: a signed installation
# file of these programs.
make_release() {
  local pack=$1 key=$2 version=$3 stage
  stage=$(mktemp -d "$E2E_DIR/stage.XXXXXX")
  cp "$4" "$stage/KorvelTV.bin"
  cp "$5" "$stage/KorvelUpdater"
  cp "$6" "$stage/korvel-feedcheck"
  printf 'Korvel TV %s\n' "$version" >"$stage/README.md"
  korvel_make_installation_file "$pack" "$version" "$stage" "$key" "$7" ||
    fail "cannot make the release $version"
}

# publish FILE [VERSION]: the manifest offers FILE as VERSION (default 1.0.0.1), with its SHA-1.
publish() {
  local file=$1 version=${2:-1.0.0.1} name
  name=$(basename "$file")
  mkdir -p "$E2E_DIR/www/files" "$E2E_DIR/www/liveupdate/KorvelTV"
  cp "$file" "$E2E_DIR/www/files/$name"
  korvel_manifest_section "$file" "$version" "$NGINX_URL/files/" |
    sed 's/$/\r/' >"$E2E_DIR/www/liveupdate/KorvelTV/Updates.txt"
}

window_names() {
  local id
  for id in $(find_windows --onlyvisible --name . 2>/dev/null); do
    printf '"%s" ' "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}
# The processes that run from the program folder, with their states: which copy is up, which hangs.
folder_processes() {
  local pid
  for pid in $(pgrep -f "^$E2E_FOLDER/" 2>/dev/null); do
    printf '[%s %s] ' "$(ps -o stat=,args= -p "$pid" 2>/dev/null)" "$pid"
  done
}
notice_dialog() { the_visible_window '^Nieuwe versie is beschikbaar$'; }
info_box() { the_visible_window '^Korvel® informatie$'; }

# click_through_update MAIN_TITLE_PATTERN: "UPDATE CONTROLE" in that main window, then "Download
# en installeer" in the notice dialog, up to the box that says the updater starts.
click_through_update() {
  local main dialog menu_height
  wait_until 15 the_visible_window "$1" ||
    fail "main window ($1) not shown; windows: $(window_names); programs: $(folder_processes)"
  main=$(the_visible_window "$1")
  # The settings page lies below the menu bar; the button at 16,248 (209 x 33) on it.
  menu_height=$(($(window_geometry "$main" | cut -d' ' -f4) - 374))
  xdotool mousemove --window "$main" 120 $((menu_height + 264)) click 1
  wait_until 20 notice_dialog || fail "no notice dialog after UPDATE CONTROLE; windows: $(window_names)"
  dialog=$(notice_dialog)
  xdotool mousemove --window "$dialog" 121 290 click 1
  wait_until 30 info_box || fail "no box saying that the updater starts"
}

# confirm_update_until SECONDS COMMAND...: OK on the box that says the updater starts, pressed
# again should the box not have had the keyboard yet, until COMMAND succeeds.
confirm_update_until() {
  local seconds=$1 box
  shift
  local deadline=$(($(now_ms) + seconds * 1000))
  until "$@" >/dev/null 2>&1; do
    (($(now_ms) < deadline)) || fail "the program did not end for the updater"
    if box=$(info_box 2>/dev/null); then
      xdotool windowactivate "$box" key Return 2>/dev/null || true
    fi
    sleep 0.3
  done
}
