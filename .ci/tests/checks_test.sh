#!/usr/bin/env bash
# The checks of .ci/checks.sh that CI and the release lean on, each made to
# fail by the fault it is there for.
source "$(dirname "$0")/lib.sh"
source "$root/.ci/checks.sh"

# The README's commands: the real README gives both; one whose heading is
# renamed, or whose block is empty, gives none and is refused.
must_pass "the README's Quick start gives its two commands" \
  eval 'README=$root/README.md readme_command 1 >/dev/null && README=$root/README.md readme_command 2 >/dev/null'
sed 's/^\(#\{1,\}\) Quick start/\1 Getting started/' "$root/README.md" >"$scratch/renamed.md"
must_fail "planted: a renamed Quick start heading" eval 'README=$scratch/renamed.md readme_command 2'
printf '# x\n## Quick start\n```sh\n   \n```\n' >"$scratch/blank.md"
must_fail "planted: a Quick start block of blanks" eval 'README=$scratch/blank.md readme_command 1'

# A run of the program: its output and its exit status both count.
standin numerava 'echo " 4.79425538604203E-0001"; exit ${STATUS:-0}'
must_pass "the right answer with the right status" expect "sine" 0 " 4.79425538604203E-0001" numerava sine 0.5
must_fail "planted: the right answer with exit status 3" \
  eval 'STATUS=3 expect "sine" 0 " 4.79425538604203E-0001" numerava sine 0.5'
must_fail "planted: a wrong answer with the right status" expect "sine" 0 " 4.79425538604203E-0002" numerava sine 0.5

# lintian: its own exit status decides, and it is asked to fail on a
# warning (the stand-in, not asked, passes everything).
standin lintian 'for arg; do [ "$arg" = "--fail-on" ] && fail_on=1; done
[ -n "${fail_on:-}" ] || { echo "asked to fail on nothing"; exit 0; }
echo "${LINTIAN_SAYS:-}"; exit ${LINTIAN_STATUS:-0}'
must_pass "lintian with nothing to say" lintian_clean x.deb
must_fail "planted: lintian that exits 2 with a warning" \
  eval 'LINTIAN_SAYS="W: numerava: some-tag" LINTIAN_STATUS=2 lintian_clean x.deb'
must_fail "planted: lintian that exits 2 saying nothing" eval 'LINTIAN_STATUS=2 lintian_clean x.deb'

# The purge: a file that a maintainer script leaves, which no package lists,
# is found by comparing listings of the file system.
fake=$scratch/root
mkdir -p "$fake/etc" "$fake/usr/bin" "$fake/var/lib/dpkg/info" "$fake/var/lib/apt/lists"
file_system_listing "$fake" >"$scratch/before"
touch "$fake/var/lib/dpkg/info/numerava.list" "$fake/var/lib/apt/lists/x"
file_system_listing "$fake" >"$scratch/after"
must_pass "dpkg's and apt's own records are left out" same_file_system "the purge" "$scratch/before" "$scratch/after"
mkdir -p "$fake/etc/numerava"
file_system_listing "$fake" >"$scratch/after"
must_fail "planted: a folder a maintainer script left in /etc" \
  same_file_system "the purge" "$scratch/before" "$scratch/after"
rmdir "$fake/etc/numerava"
ln -s nowhere "$fake/usr/bin/numerava"
file_system_listing "$fake" >"$scratch/after"
must_fail "planted: a dangling link left in /usr" same_file_system "the purge" "$scratch/before" "$scratch/after"
finish
