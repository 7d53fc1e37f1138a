#!/bin/sh
# Times the whole quendary-tune process, start-up included, on large equal
# divisions written as Scala files (pitch k of n at k * 1200 / n cents) and
# prints a Markdown table of medians over the runs: wall and CPU (user +
# system) seconds and peak memory. On a shared machine, CPU is the figure to
# compare.
#
#   bench/time_large_spaces.sh [path/to/quendary-tune] [runs]
#
# Use a Release build (cmake -DCMAKE_BUILD_TYPE=Release) for figures worth comparing.

tool=${1:-build-rel/cli/quendary-tune}
runs=${2:-5}
# The runs start in the folder of the Scala files.
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Built-in spaces are written into the configuration folder: keep the real one untouched.
export XDG_CONFIG_HOME="$work/config"

for n in 200 1024; do
    awk -v n="$n" 'BEGIN {
        printf "! e%d.scl\n%d-note equal division\n %d\n!\n", n, n, n
        for (k = 1; k <= n; ++k) printf " %.6f\n", k * 1200 / n
    }' >"$work/e$n.scl"
done

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf '| case | wall | CPU | peak memory |\n|---|---|---|---|\n'
for case in "e1024.scl --cutoff 1" "e1024.scl" "e200.scl --cutoff 1" "e200.scl"; do
    : >"$work/times"
    i=0
    while [ "$i" -lt "$runs" ]; do
        # shellcheck disable=SC2086 # the case holds the space and its options
        (cd "$work" && /usr/bin/time -f '%e %U %S %M' -o "$work/report" "$tool" $case >/dev/null 2>&1) ||
            { echo "quendary-tune $case failed" >&2; exit 1; }
        cat "$work/report" >>"$work/times"
        i=$((i + 1))
    done
    wall=$(awk '{ print $1 }' "$work/times" | median)
    cpu=$(awk '{ printf "%.2f\n", $2 + $3 }' "$work/times" | median)
    peak=$(awk '{ print $4 }' "$work/times" | median)
    printf '| %s | %s s | %s s | %s MB |\n' "$case" "$wall" "$cpu" "$((peak / 1024))"
done
