#!/bin/sh
# Builds the Debian package twice from the committed sources of one commit, in two
# folders of different names and depths, and compares the two .deb files byte for
# byte. Too slow for the test suite (two builds of the programs without ccache); run
# it by hand after changing the build or the packaging:
#   tests/install/check_reproducible.sh [COMMIT]     (default HEAD)
# Set KEEP_DEB=FILE to keep a copy of the package, e.g. for lintian.
set -eu
commit=${1:-HEAD}
source=$(git rev-parse --show-toplevel)
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
epoch=$(git -C "$source" log -1 --format=%ct "$commit")
for tree in a/quendary b/somewhere/else/q; do
    mkdir -p "$work/$tree"
    git -C "$source" archive "$commit" | tar -x -C "$work/$tree"
done
# One after the other: each build takes both cores.
for tree in a/quendary b/somewhere/else/q; do
    echo "building the package in $work/$tree"
    make -C "$work/$tree" package SOURCE_DATE_EPOCH="$epoch" >"$work/$(echo "$tree" | tr / _).log" 2>&1 \
        || { tail -n 30 "$work/$(echo "$tree" | tr / _).log" >&2; fail "make package failed in $tree"; }
done
first=$(ls "$work"/a/quendary/build-package/quendary_*.deb)
second=$(ls "$work"/b/somewhere/else/q/build-package/quendary_*.deb)
if ! cmp "$first" "$second"; then
    command -v diffoscope >/dev/null && diffoscope "$first" "$second" | head -n 60 >&2
    fail "two builds of $commit differ"
fi
[ -z "${KEEP_DEB:-}" ] || cp "$first" "$KEEP_DEB"
echo "$(basename "$first"): two builds of $commit are identical ($(sha256sum <"$first" | cut -c1-16)...)"
