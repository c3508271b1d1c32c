#!/bin/sh
# Installs the build into a staging prefix and runs each installed program from there.
# Usage: install_test.sh BUILD_DIR STAGING_DIR VERSION
set -eu
build=$1
stage=$2
version_expected=$3
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
for program in rfquery rfconfig rfsend rfsim; do
  version=$("$stage/bin/$program" --version)
  [ "$version" = "$program $version_expected" ] || { echo "FAIL: $program --version says '$version'"; exit 1; }
  [ -f "$stage/share/man/man1/$program.1" ] || { echo "FAIL: no man page for $program"; exit 1; }
  [ -f "$stage/share/bash-completion/completions/$program" ] ||
    { echo "FAIL: no completion for $program"; exit 1; }
done
grep -q "\"rftools $version_expected\"" "$stage/share/man/man1/rfquery.1" ||
  { echo "FAIL: the man page does not carry the version"; exit 1; }
echo "install: all programs run from $stage"
