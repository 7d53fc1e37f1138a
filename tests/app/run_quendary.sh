#!/bin/sh
# Starts the real program under a virtual X server with a scale-space file as its
# argument and a fresh configuration folder, checks that the built-in scale
# spaces were written and that the window shows the file's scale space, then
# closes the window and expects the program to quit by itself with status 0.
# Make, pressed by key, must show in the output box what quendary-tune prints.
# A second start on a built-in saves it under a new name with the keyboard alone.
# Usage: run_quendary.sh <quendary> <x11close> <quendary-tune>   (run inside xvfb-run -a)
set -eu
quendary=$1
x11close=$2
tune=$3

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

# Prints the id of the shown window whose title starts with $1 once it appears (Qt may
# append the application's name to a dialog's title); fails if the program ends first.
# Only the title counts, not the class names "quendary" "Quendary" after it.
# Only a viewable window counts: Qt keeps a hidden 1x1 window titled after the
# application, which would otherwise stand in for a question not yet shown.
find_window() {
    for _ in $(seq 1 150); do
        found=$(xwininfo -root -tree 2>/dev/null |
                awk -v title="\"$1" '{ name = substr($0, index($0, $2)); if (index(name, title) == 1) print $1 }' |
                while read -r id; do
                    if xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then echo "$id"; break; fi
                done)
        [ -n "$found" ] && { echo "$found"; return 0; }
        kill -0 "$pid" 2>/dev/null || { cat "$work/out.log" >&2; fail "quendary exited before showing '$1'"; }
        sleep 0.2
    done
    xwininfo -root -tree | grep -F '"' >&2
    kill "$pid"
    fail "no window titled '$1' appeared"
}

# Gives the keyboard focus to a window once it is mapped: a window may carry its
# title before it can take the focus.
focus_window() {
    for _ in $(seq 1 150); do
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable && break
        sleep 0.2
    done
    xdotool windowfocus --sync "$1" || fail "could not focus window $1"
    sleep 0.5
}

# Closes the window as a window manager would and expects the program to quit with status 0.
close_and_wait() {
    "$x11close" "$1" || fail "could not send the close request"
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
}

"$quendary" "$work/pentatonic.qdy" >"$work/out.log" 2>&1 &
pid=$!

title="pentatonic - Quendary"
window=$(find_window "$title")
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

# Make by key, then copy the output box through the clipboard: a click into the box
# (the lower part of the window's right-hand column) gives it the focus.
focus_window "$window"
xdotool key ctrl+Return
expected=$("$tune" "$work/pentatonic.qdy")
eval "$(xdotool getwindowgeometry --shell "$window")"
for _ in $(seq 1 50); do
    sleep 0.2
    xdotool mousemove --window "$window" $((WIDTH - 55)) $((HEIGHT - 120)) click 1
    xdotool key ctrl+a ctrl+c
    shown=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ "$shown" = "$expected" ] && break
done
[ "$shown" = "$expected" ] || { printf 'shown:\n%s\nexpected:\n%s\n' "$shown" "$expected" >&2; fail "the output box differs from quendary-tune"; }
echo "Make by key shows the tuning quendary-tune prints"

close_and_wait "$window"
echo "quendary closed cleanly"

# A built-in from the scale-space folder cannot be saved over: its Save key asks for a
# file instead. The name is typed into the dialog, space and all, without an extension.
"$quendary" "$library/7edo.qdy" >"$work/out.log" 2>&1 &
pid=$!
window=$(find_window "7edo - Quendary")
focus_window "$window"
xdotool key ctrl+s
dialog=$(find_window "Save File")
echo "dialog $dialog"
focus_window "$dialog"
xdotool type --delay 20 "$work/my copy"
xdotool key Return
window=$(find_window "my copy - Quendary")
[ -f "$work/my copy.qdy" ] || fail "Save As did not write '$work/my copy.qdy'"
rows=$(sqlite3 "$work/my copy.qdy" 'SELECT count(*) FROM matrix')
[ "$rows" = 28 ] || fail "the saved 7-note space holds $rows values, expected 28"
octave=$(sqlite3 "$work/my copy.qdy" 'SELECT value FROM matrix WHERE row_id = 0 AND col_id = 6')
case "$octave" in 2.0000*) ;; *) fail "the saved repetition interval is $octave, expected 2" ;; esac
echo "saved by key as 'my copy.qdy'"
close_and_wait "$window"

# Unsaved work: an edit marks the title, closing asks with a real message box; Escape
# there cancels and the window stays, Return saves (the file lies outside the library)
# and then the program quits.
"$quendary" "$work/pentatonic.qdy" >"$work/out.log" 2>&1 &
pid=$!
window=$(find_window "pentatonic - Quendary")
focus_window "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
for spot in "300 260" "420 300" "540 260" "300 340"; do
    set -- $spot
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.3
    xdotool type --delay 20 "3"
    xdotool key Return
    sleep 0.5
    xprop -id "$window" WM_NAME | grep -qF 'pentatonic* - Quendary' && break
done
xprop -id "$window" WM_NAME | grep -qF 'pentatonic* - Quendary' || fail "an edit did not mark the title"
echo "an edit marks the title: $(xprop -id "$window" WM_NAME)"

"$x11close" "$window" || fail "could not send the close request"
question=$(find_window "Quendary")
focus_window "$question"
xdotool key Escape
sleep 1
kill -0 "$pid" 2>/dev/null || fail "cancelling the question closed the window"
xwininfo -id "$question" 2>/dev/null | grep -q IsViewable && fail "the question stayed open after Escape"
before=$(sqlite3 "$work/pentatonic.qdy" 'SELECT group_concat(value) FROM matrix')

"$x11close" "$window" || fail "could not send the close request"
question=$(find_window "Quendary")
focus_window "$question"
xdotool key Return
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "quendary did not quit after Save in the question"; }
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || { cat "$work/out.log" >&2; fail "quendary exited with status $status"; }
after=$(sqlite3 "$work/pentatonic.qdy" 'SELECT group_concat(value) FROM matrix')
[ "$before" != "$after" ] || fail "Save in the question did not write the edit"
rows=$(sqlite3 "$work/pentatonic.qdy" 'SELECT count(*) FROM matrix')
[ "$rows" = 15 ] || fail "the saved space holds $rows values, expected all 15 of the five notes"
echo "closing with an edit asked; Escape kept the window, Save wrote the file and quit"
