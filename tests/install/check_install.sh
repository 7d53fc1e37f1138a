#!/bin/sh
# `make install` into a temporary DESTDIR with its own PREFIX, then checks that
# every part landed where the XDG and FHS standards say, and that the desktop
# entry, the file type and the manual pages work there.
#   check_install.sh SOURCE-DIR BUILD-DIR MIMEPROBE
set -eu
source=$1
build=$2
probe=$3

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/opt/quendary-test
fail() { echo "FAIL: $*" >&2; exit 1; }

make -s -C "$source" install DESTDIR="$root" PREFIX="$prefix" BUILD="$build" >"$root.log" 2>&1 \
    || { cat "$root.log" >&2; rm -f "$root.log"; fail "make install failed"; }
rm -f "$root.log"
top="$root$prefix"

# Nothing outside the prefix.
outside=$(cd "$root" && find . -type f | grep -v "^.$prefix/" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

for program in quendary quendary-tune; do
    [ -x "$top/bin/$program" ] || fail "bin/$program missing or not executable"
done
"$top/bin/quendary-tune" --version | grep -q '^quendary-tune ' || fail "the installed quendary-tune does not run"

# The desktop entry, the icon and the metainfo share the application's id.
id=io.github.quendary.Quendary
entry="$top/share/applications/$id.desktop"
[ -f "$entry" ] || fail "desktop entry $id.desktop missing"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
grep -qx 'Exec=quendary %f' "$entry" || fail "the entry does not pass a file to quendary"
grep -q '^MimeType=.*application/x-quendary-scale-space;' "$entry" || fail "the entry does not claim .qdy files"
grep -qx "Icon=$id" "$entry" || fail "the entry names another icon"

# The icon in every hicolor size, square, for the program and for its files, and scalable.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $2*65536+$3*256+$4 "x" $6*65536+$7*256+$8}'; }
for size in 16 22 24 32 48 64 128 256 512; do
    for icon in apps/$id.png mimetypes/application-x-quendary-scale-space.png; do
        file="$top/share/icons/hicolor/${size}x${size}/$icon"
        [ -f "$file" ] || fail "icon $file missing"
        [ "$(png_size "$file")" = "${size}x${size}" ] || fail "$file is $(png_size "$file"), not ${size}x${size}"
    done
done
for icon in apps/$id.svg mimetypes/application-x-quendary-scale-space.svg; do
    file="$top/share/icons/hicolor/scalable/$icon"
    [ -f "$file" ] || fail "scalable icon $icon missing"
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$file" || fail "$icon is no SVG picture"
done

# The AppStream metainfo: valid, launching the desktop entry above, with the icon's
# name, the version's release, and as screenshots the pictures the guide shows at
# the sizes given.
metainfo="$top/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "metainfo $id.metainfo.xml missing"
appstreamcli validate --no-net "$metainfo" >"$root/appstream.log" 2>&1 \
    || { cat "$root/appstream.log" >&2; fail "appstreamcli rejects the metainfo"; }
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo has another id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo launches another entry"
version=$("$top/bin/quendary-tune" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo lists no release $version"
screenshots=$(grep -o '<image type="source"[^<]*</image>' "$metainfo")
[ -n "$screenshots" ] || fail "the metainfo shows no screenshot"
echo "$screenshots" | while read -r image; do
    name=$(echo "$image" | sed 's|</image>||; s|.*/||')
    size=$(echo "$image" | sed 's/.*width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/')
    picture="$source/docs/images/$name"
    grep -q "(images/$name)" "$source/docs/guide.md" || fail "screenshot $name is not a picture of the guide"
    [ "$(png_size "$picture")" = "$size" ] || fail "screenshot $name is $(png_size "$picture"), the metainfo says $size"
done

# The file type: a real scale space (an SQLite database) is a Quendary scale space by
# its extension, while another SQLite file stays an SQLite database.
mime="$top/share/mime"
export XDG_DATA_DIRS="$top/share:/usr/share" XDG_DATA_HOME="$root/nothing"
[ -f "$mime/packages/quendary.xml" ] || fail "MIME type missing"
update-mime-database "$mime" 2>"$root/mime.err" || { cat "$root/mime.err" >&2; fail "update-mime-database failed"; }
[ ! -s "$root/mime.err" ] || { cat "$root/mime.err" >&2; fail "update-mime-database warned"; }
sqlite3 "$root/space.qdy" "CREATE TABLE matrix (row_id INTEGER, col_id INTEGER, value TEXT); INSERT INTO matrix VALUES (0, 0, '2');"
cp "$root/space.qdy" "$root/space.sqlite"
types=$("$probe" "$root/space.qdy" "$root/space.sqlite")
expected=$(printf 'application/x-quendary-scale-space\tQuendary scale space\napplication/vnd.sqlite3\tSQLite3 database')
[ "$types" = "$expected" ] || { printf 'got:\n%s\nexpected:\n%s\n' "$types" "$expected" >&2; fail "wrong file types"; }

# Manual pages, gzipped, which man renders without a warning, with the version in the footer.
for page in quendary quendary-tune; do
    file="$top/share/man/man1/$page.1.gz"
    [ -f "$file" ] || fail "manual page $page.1.gz missing"
    gzip -t "$file" || fail "$page.1.gz is not gzipped"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>"$root/man.err")
    [ ! -s "$root/man.err" ] || { cat "$root/man.err" >&2; fail "man warns about $page.1"; }
    echo "$text" | grep -q '^NAME' || fail "$page.1 has no NAME section"
    echo "$text" | grep -qE "^ *$page +-" || fail "$page.1 does not name $page"
    echo "$text" | tail -n 1 | grep -q "^Quendary $version " || fail "$page.1's footer lacks the version: $(echo "$text" | tail -n 1)"
done

# The guide, every picture it shows, the README and the licence.
docs="$top/share/doc/quendary"
for file in guide.md README.md copyright changelog.gz; do
    [ -s "$docs/$file" ] || fail "share/doc/quendary/$file missing"
done
zcat "$docs/changelog.gz" | head -n 1 | grep -q "^quendary ($version) " || fail "changelog.gz does not begin with release $version"
pictures=$(grep -o 'images/[A-Za-z0-9_-]*\.png' "$docs/guide.md" | sort -u)
[ -n "$pictures" ] || fail "the installed guide shows no picture"
for picture in $pictures; do
    [ -s "$docs/$picture" ] || fail "the guide shows $picture, which is not installed"
done
echo "installed under DESTDIR$prefix: programs, desktop entry, icons, metainfo, file type, manual pages, guide, changelog"
