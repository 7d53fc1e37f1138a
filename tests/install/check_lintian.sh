#!/bin/sh
# Builds the Debian package into a temporary folder and runs lintian on it, as a
# distribution would: any error (E:) or warning (W:) fails; information and
# pedantic notes (I:, P:) are printed only. Exits 77 (skipped) without lintian.
#   check_lintian.sh BUILD-DIR
set -eu
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || { echo "lintian is not installed"; exit 77; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/quendary_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$out/cpack.log" >&2; fail "no quendary_*.deb was written"; }

status=0
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 || status=$?
cat "$out/lintian.log"
! grep -q '^[EW]: ' "$out/lintian.log" || fail "lintian reports errors or warnings on $(basename "$deb")"
[ "$status" = 0 ] || fail "lintian could not check $(basename "$deb") (status $status)"
echo "lintian --pedantic: no error and no warning on $(basename "$deb")"
