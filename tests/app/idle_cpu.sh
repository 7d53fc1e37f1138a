#!/bin/sh
# Measures the CPU time the program uses while it sits idle with a framed table
# cell: starts it, clicks into the table, then reads the process's CPU ticks
# over five seconds. A measurement, not a test (nothing is asserted).
# Usage, from the source folder after a build:
#   xvfb-run -a -s "-screen 0 1920x1080x24" tests/app/idle_cpu.sh build/app/quendary build/tests/app/x11close
set -eu
quendary=$1
x11close=$2
export XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
"$quendary" >/dev/null 2>&1 &
pid=$!
sleep 2
win=$(xdotool search --name '^12edo - Quendary$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$win")"
# The middle of the window lies in the interval table.
xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
xdotool mousemove 0 0
sleep 1
t0=$(awk '{print $14 + $15}' /proc/$pid/stat)
sleep 5
t1=$(awk '{print $14 + $15}' /proc/$pid/stat)
echo "CPU ticks (1/100 s) used in 5 s idle with a framed cell: $((t1 - t0))"
"$x11close" "$win"
wait "$pid"
