#!/bin/sh
# Builds the Debian package into a temporary folder and checks its control fields
# and its contents: the runtime dependencies must name the package of every Qt
# library the programs link, and the SQLite driver loaded at run time.
#   check_package.sh BUILD-DIR QUENDARY QUENDARY-TUNE
set -eu
build=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$out"/quendary_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$out/cpack.log" >&2; fail "no quendary_*.deb was written"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quendary ] || fail "package name is $(field Package)"
[ "$(field Section)" = sound ] || fail "section is $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture is $(field Architecture)"
version=$("$build/cli/quendary-tune" --version | awk '{print $2}')
[ "$(field Version)" = "$version" ] || fail "version is $(field Version), the programs say $version"

depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
needed=libqt6sql6-sqlite
for program in "$@"; do
    for library in $(objdump -p "$program" | awk '/NEEDED/ && $2 ~ /^libQt6/ {print $2}'); do
        owner=$(dpkg -S "*/$library" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$owner" ] || fail "no Debian package holds $library"
        needed="$needed $owner"
    done
done
for package in $(echo "$needed" | tr ' ' '\n' | sort -u); do
    echo "$depends" | grep -qx "$package" || fail "Depends lacks $package: $(field Depends)"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/quendary ./usr/bin/quendary-tune \
            ./usr/share/applications/io.github.quendary.Quendary.desktop \
            ./usr/share/metainfo/io.github.quendary.Quendary.metainfo.xml \
            ./usr/share/mime/packages/quendary.xml \
            ./usr/share/icons/hicolor/48x48/apps/io.github.quendary.Quendary.png \
            ./usr/share/icons/hicolor/256x256/apps/io.github.quendary.Quendary.png \
            ./usr/share/icons/hicolor/scalable/apps/io.github.quendary.Quendary.svg \
            ./usr/share/man/man1/quendary.1.gz ./usr/share/man/man1/quendary-tune.1.gz \
            ./usr/share/doc/quendary/guide.md ./usr/share/doc/quendary/copyright \
            ./usr/share/doc/quendary/changelog.gz; do
    echo "$contents" | grep -qx -- "$path" || fail "the package lacks $path"
done
stray=$(echo "$contents" | grep -v '^\./usr/' | grep -vx '\./' || true)
[ -z "$stray" ] || fail "the package installs outside /usr: $stray"
echo "$(basename "$deb"): Depends: $(field Depends)"
