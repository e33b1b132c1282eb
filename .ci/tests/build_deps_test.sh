#!/usr/bin/env bash
# The release's install step: every build dependency that dpkg-checkbuilddeps
# reports unmet is asked of apt-get, with the build's own architecture and
# profiles, and the script stays in its own folder for the next build.
source "$(dirname "$0")/lib.sh"
source "$root/.ci/install.sh"

# dpkg-checkbuilddeps reports what is missing until apt-get has installed
# it; both write down the arguments they were given, one a line. As the real
# one, given an empty argument (a control file named ''), it checks nothing
# and says all is well.
standin dpkg-checkbuilddeps "
for arg in \"\$@\"; do printf '[%s]\n' \"\$arg\"; done >>'$scratch/checks'
for arg in \"\$@\"; do [ -n \"\$arg\" ] || exit 0; done
[ -e '$scratch/installed' ] && exit 0
echo 'dpkg-checkbuilddeps: error: Unmet build dependencies: dh-sequence-python3 python3-dev:any (>= 3.11) libfoo-dev | libbar-dev' >&2
exit 1"
standin apt-get "
echo \"\$*\" >>'$scratch/apt'
[ \"\$1\" = update ] || touch '$scratch/installed'"

# A git repository to stand in, as the release does, while the source is
# prepared in a folder of its own.
repo=$scratch/repo
git init -q "$repo"
git -C "$repo" -c user.name=t -c user.email=t@t commit -q --allow-empty -m one
mkdir -p "$scratch/build/numerava"

install_and_go_on() {
  rm -f "$scratch/installed" "$scratch/apt" "$scratch/checks"
  cd "$repo"
  build_deps "$scratch/build/numerava" "$@"
  [ "$PWD" = "$repo" ] || { echo "the install step left the script in $PWD"; return 1; }
  git archive --format=tar HEAD >/dev/null
}
asked() { grep -q -- "$1" "$scratch/apt" || { echo "apt-get was not asked for $1:"; cat "$scratch/apt"; return 1; }; }

deps_for_a_native_build() {
  install_and_go_on
  asked 'install .* dh-sequence-python3'
  asked 'install .* python3-dev\( \|$\)'
  asked 'install .* libfoo-dev'
  ! grep -qx '\[\]' "$scratch/checks" || { echo "dpkg-checkbuilddeps was given an empty argument"; return 1; }
}
must_pass "a missing build dependency is installed and the next build goes on" deps_for_a_native_build

deps_for_a_cross_build() {
  install_and_go_on -aarm64 -Pnocheck,nopython -B -us
  grep -qx '\[-aarm64\]' "$scratch/checks" && grep -qx '\[-Pnocheck,nopython\]' "$scratch/checks" &&
    grep -qx '\[-B\]' "$scratch/checks" || { echo "the build's own choices were not checked:"; cat "$scratch/checks"; return 1; }
  ! grep -qx '\[-us\]' "$scratch/checks" || { echo "dpkg-checkbuilddeps was given -us"; return 1; }
}
must_pass "the check is asked for the build's architecture and profiles" deps_for_a_cross_build

# The faults the step once had, planted back: each fails the test above.
planted_empty_argument() {
  build_deps() {
    local check="cd '$1' && dpkg-checkbuilddeps $(printf '%q ' "${@:2}")" missing
    missing=$(eval "$check" 2>&1 | sed -n 's/.*Unmet build dependencies: //p') || true
    [ -z "$missing" ] || have "$check" $missing
  }
  deps_for_a_native_build
}
must_fail "planted: an empty argument that checks nothing" planted_empty_argument
planted_cd() {
  have() { eval "$1"; apt-get install "${@:2}"; }
  deps_for_a_native_build
}
must_fail "planted: a check that moves the script into the build's folder" planted_cd
finish
