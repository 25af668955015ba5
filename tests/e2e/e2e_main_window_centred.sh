#!/usr/bin/env bash
# At its first showing the main window stands in the middle of the work area with its frame: the
# caption bar and borders that the window manager adds count as part of the window.
source "$(dirname "$0")/lib.sh"

main_title='^Korvel® Brello - v1\.0\.0\.0$'

# "x y width height" of the window with the manager's frame round it (_NET_FRAME_EXTENTS: left,
# right, top, bottom).
framed_geometry() {
  local left right top bottom x y width height
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS |
    sed -n 's/^.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*$/\1 \2 \3 \4/p')
  [ -n "$bottom" ] || return 1
  read -r x y width height < <(xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}')
  echo $((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))
}

# Twice the distance between the centres, on each axis: whole numbers, within 2 px either way.
centred() {
  local fx fy fw fh ax ay aw ah dx dy
  read -r fx fy fw fh <<<"$(framed_geometry "$1")" || return 1
  [ -n "$fh" ] || return 1
  read -r ax ay aw ah <<<"$(work_area)"
  dx=$(((2 * fx + fw) - (2 * ax + aw)))
  dy=$(((2 * fy + fh) - (2 * ay + ah)))
  ((dx >= -4 && dx <= 4 && dy >= -4 && dy <= 4))
}

start_display
make_program_folder
start_program
wait_until 15 visible_window "$main_title" || fail "main window not shown"
main=$(the_visible_window "$main_title") || fail "not exactly one main window"
if ! wait_until 5 centred "$main"; then
  fail "main window with its frame at $(framed_geometry "$main"), work area $(work_area)"
fi
echo "main window with its frame at $(framed_geometry "$main"), work area $(work_area)"
stop_program
echo "PASS"
