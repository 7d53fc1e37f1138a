#!/bin/sh
# Every option that a program's --help lists must appear in its manual page as man
# shows it, so an option added to --help alone cannot go unnoticed.
#   check_manpage_options.sh PROGRAM MANUAL-PAGE
set -eu
tune=$1
page=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$page" ] || fail "no manual page at $page"
help=$("$tune" --help) || fail "$(basename "$tune") --help failed"
# help2man takes an option line's text after the first run of two spaces as its
# description; a line without one would become one long option name.
run_on=$(echo "$help" | grep -E '^ +-' | sed 's/^ *//' | grep -vE '  ' | grep -E ' [^ ]+ ' || true)
[ -z "$run_on" ] || fail "option lines of --help without two spaces before their description: $run_on"
# Every no-fill block and indent of the page is closed, so examples do not run into prose.
for pair in nf:fi RS:RE; do
    open=$(zcat -f "$page" | grep -c "^\.${pair%:*}\b" || true)
    close=$(zcat -f "$page" | grep -c "^\.${pair#*:}\b" || true)
    [ "$open" = "$close" ] || fail "$(basename "$page") has $open .${pair%:*} but $close .${pair#*:}"
done
# The option words of the help's option lines, such as "-h", "--help", "--notes".
options=$(echo "$help" | grep -E '^ +-' | grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u)
[ -n "$options" ] || fail "found no options in --help"
# As a reader sees the page: plain ASCII, no hyphenation or line-end breaks.
text=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
missing=
for option in $options; do
    echo "$text" | grep -qE -- "(^|[^a-z-])$option([^a-z0-9-]|\$)" || missing="$missing $option"
done
[ -z "$missing" ] || fail "options of --help missing from $(basename "$page"):$missing"
echo "all $(echo "$options" | wc -l) options of --help appear in $(basename "$page")"
