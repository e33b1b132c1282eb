#!/bin/sh
# The changelogs agree with the project's version: the newest entry of
# CHANGELOG.md and of debian/changelog is that version, and both have the
# same date (where debian/ is there); the README's file names carry it. Usage: changelogs_test.sh VERSION SOURCE-DIR
version=$1
root=$2
status=0
fail() { echo "$*"; status=1; }

entry=$(sed -n 's/^## \([^ ]*\) (\([0-9-]*\))$/\1 \2/p' "$root/CHANGELOG.md" | head -n 1)
[ "${entry% *}" = "$version" ] || fail "CHANGELOG.md's newest entry is '${entry% *}', not $version"

# The README's file names are this version's.
other=$(grep -o 'numerava[-_][0-9][0-9.]*[0-9]' "$root/README.md" | grep -v -x "numerava[-_]$version" | sort -u)
[ -z "$other" ] || fail "README.md names another version: $other"

# The released source leaves the Debian packaging out.
[ -f "$root/debian/changelog" ] || exit $status
debian=$(sed -n '1s/^numerava (\([^)]*\)-[0-9][0-9]*) .*/\1/p' "$root/debian/changelog")
[ "$debian" = "$version" ] || fail "debian/changelog's newest entry is for '$debian', not $version"

stamp=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$root/debian/changelog" | head -n 1)
day=$(date -u -d "$stamp" +%Y-%m-%d 2>/dev/null)
[ "$day" = "${entry#* }" ] || fail "debian/changelog's newest entry is dated '$day', CHANGELOG.md's '${entry#* }'"
exit $status
