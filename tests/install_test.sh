#!/bin/sh
# Installs the build into a staging prefix and runs each installed program from there; checks
# the man pages (compressed), the licence and changelog, and the completion files of each shell.
# Usage: install_test.sh BUILD_DIR STAGING_DIR VERSION
set -eu
build=$1
stage=$2
version_expected=$3
fail() {
  echo "FAIL: $1"
  exit 1
}
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
for program in rfquery rfconfig rfsend rfnet rfsim; do
  version=$("$stage/bin/$program" --version)
  [ "$version" = "$program $version_expected" ] || fail "$program --version says '$version'"
  page=$stage/share/man/man1/$program.1.gz
  [ -f "$page" ] || fail "no compressed man page for $program"
  # gzip -n: neither the file's name nor a time in the header.
  gzip -t "$page" && [ "$(od -An -tx1 -j3 -N5 "$page" | tr -d ' ')" = 0000000000 ] ||
    fail "$page is not a gzip -n file"
  if command -v man >/dev/null; then
    [ "$(MANPATH=$stage/share/man man -w "$program")" = "$page" ] || fail "man -w does not find $page"
  fi
  # One file per shell for all five programs: links to it under each program's name.
  for completion in "bash-completion/completions/$program" \
    "fish/vendor_completions.d/$program.fish"; do
    [ -f "$stage/share/$completion" ] || fail "no completion $completion"
  done
  if [ "$program" != rfquery ]; then
    [ "$(readlink "$stage/share/bash-completion/completions/$program")" = rfquery ] &&
      [ "$(readlink "$stage/share/fish/vendor_completions.d/$program.fish")" = rfquery.fish ] ||
      fail "the completion of $program is not a link to rfquery's"
  fi
done
gzip -dc "$stage/share/man/man1/rfquery.1.gz" | grep -q "\"rftools $version_expected\"" ||
  fail "the man page does not carry the version"
head -n 1 "$stage/share/zsh/site-functions/_rftools" | grep -qx '#compdef rfquery rfconfig rfsend rfnet rfsim' ||
  fail "no zsh completion for the five programs in site-functions"
grep -q '^License: Expat$' "$stage/share/doc/rftools/copyright" ||
  fail "the copyright file does not name the licence"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$stage/share/rftools/profile.schema.json" ||
  fail "no profile schema, or not JSON, in share/rftools"
gzip -dc "$stage/share/doc/rftools/changelog.gz" | head -n 1 | grep -qF "rftools ($version_expected) " ||
  fail "the changelog does not start with this version"

# Each shell finds the completion where it was installed, as it would after the package's.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -f /usr/share/bash-completion/bash_completion ]; then
  loaded=$(PATH=$stage/bin:$PATH XDG_DATA_DIRS=$stage/share bash --norc -c \
    '. /usr/share/bash-completion/bash_completion; __load_completion rfsend; complete -p rfsend')
  [ "$loaded" = "complete -F _rftools rfsend" ] || fail "bash-completion does not load rfsend's: $loaded"
else
  echo "install: bash-completion is not installed here, its loading is not checked"
fi
if command -v zsh >/dev/null; then
  loaded=$(zsh -fc 'fpath=($1 $fpath); autoload -Uz compinit; compinit -u -D; print -r -- $_comps[rfconfig]' \
    zsh "$stage/share/zsh/site-functions")
  [ "$loaded" = _rftools ] || fail "zsh does not find rfconfig's completion: $loaded"
else
  echo "install: zsh is not installed here, its completion is not checked"
fi
if command -v fish >/dev/null; then
  loaded=$(PATH=$stage/bin:$PATH XDG_DATA_DIRS=$stage/share XDG_CONFIG_HOME=$scratch \
    XDG_DATA_HOME=$scratch fish -c 'complete -C "rfsim --no-w"' </dev/null | cut -f1)
  [ "$loaded" = --no-wire-time ] || fail "fish does not find rfsim's completion: $loaded"
else
  echo "install: fish is not installed here, its completion is not checked"
fi

# Installed to /usr, as the package is, zsh's file goes where Debian's zsh looks for packages'.
rm -rf "$stage.usr"
DESTDIR=$stage.usr cmake --install "$build" --prefix /usr >/dev/null
[ -f "$stage.usr/usr/share/zsh/vendor-completions/_rftools" ] ||
  fail "no zsh completion in vendor-completions under /usr"
rm -rf "$stage.usr"
echo "install: all programs run from $stage, with man pages, licence and completion"
