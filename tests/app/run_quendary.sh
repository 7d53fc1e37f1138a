#!/bin/sh
# Starts the real program under a virtual X server with a scale-space file as its
# argument and a fresh configuration folder, checks that the built-in scale
# spaces were written and that the window shows the file's scale space, then
# closes the window and expects the program to quit by itself with status 0.
# Usage: run_quendary.sh <quendary> <x11close>   (run inside xvfb-run -a)
set -eu
quendary=$1
x11close=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
unset QT_QPA_PLATFORM

fail() { echo "FAIL: $*" >&2; exit 1; }

# A five-note scale space outside the library folder.
sqlite3 "$work/pentatonic.qdy" <<'SQL'
CREATE TABLE matrix (row_id INTEGER, col_id INTEGER, value TEXT, PRIMARY KEY (row_id, col_id));
INSERT INTO matrix VALUES
 (0,0,'1.125'),(0,1,'1.25'),(0,2,'1.5'),(0,3,'1.6666666666666666667'),(0,4,'2'),
 (1,0,'1.1111111111111111111'),(1,1,'1.3333333333333333333'),(1,2,'1.4814814814814814815'),(1,3,'1.7777777777777777778'),
 (2,0,'1.2'),(2,1,'1.3333333333333333333'),(2,2,'1.6'),
 (3,0,'1.1111111111111111111'),(3,1,'1.3333333333333333333'),
 (4,0,'1.2');
SQL

"$quendary" "$work/pentatonic.qdy" >"$work/out.log" 2>&1 &
pid=$!

title="pentatonic - Quendary"
window=""
for _ in $(seq 1 150); do
    window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "quendary exited before showing its window"; }
    sleep 0.2
done
[ -n "$window" ] || { kill "$pid"; fail "no window titled '$title' appeared"; }
echo "window $window: $(xprop -id "$window" WM_NAME)"
xprop -id "$window" WM_CLASS | grep -q quendary || fail "window class is not quendary"
# Two thirds of the 1920 x 1080 screen the test starts Xvfb with.
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = 1280x720 ] || fail "window is $size, expected 1280x720"

library="$XDG_CONFIG_HOME/Quendary/Pitch Spaces"
for name in 5edo 7edo 12edo 15edo 17edo 19edo 22edo; do
    [ -f "$library/$name.qdy" ] || fail "built-in $name.qdy was not written"
done
rows=$(sqlite3 "$library/12edo.qdy" 'SELECT count(*) FROM matrix')
[ "$rows" = 78 ] || fail "12edo.qdy holds $rows values, expected 78"
[ ! -e "$XDG_CONFIG_HOME/Quendary/Quendary" ] || fail "application folder nested twice"

"$x11close" "$window" || fail "could not send the close request"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "quendary did not quit after its window was closed"
fi
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || { cat "$work/out.log" >&2; fail "quendary exited with status $status"; }
echo "quendary closed cleanly"
