#!/bin/sh
# The README's first command on a machine without GoogleTest: the demo preset configures
# without it, and its build puts the four programs in build/demo/bin/, where the README's
# commands find them. Nothing is built: ninja only shows its plan.
# Usage: demo_preset_test.sh SOURCE_DIR SCRATCH_DIR
set -eu
source_dir=$1
scratch=$2
rm -rf "$scratch"
cd "$source_dir"
if ! cmake --preset demo -B "$scratch" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch.log" 2>&1
then
  cat "$scratch.log"
  echo "FAIL: the demo preset does not configure without GoogleTest"
  exit 1
fi
plan=$(cmake --build "$scratch" --target demo -- -n)
for program in rfquery rfconfig rfsend rfsim; do
  echo "$plan" | grep -q "Linking CXX executable $source_dir/build/demo/bin/$program\$" ||
    { echo "FAIL: the demo does not build $program into build/demo/bin/"; exit 1; }
done
rm -rf "$scratch" "$scratch.log"
echo "demo preset: no GoogleTest needed; the four programs go to build/demo/bin/"
