#!/bin/sh
# The README's first command on a machine without GoogleTest: the demo preset configures
# without it, and the builds of its workflow, as CMakePresets.json names their targets, put the
# five programs in build/demo/bin/, where the README's commands find them. Nothing is built:
# ninja only shows its plan.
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
# The targets of the demo workflow's build steps.
targets=$(python3 - CMakePresets.json <<'PY'
import json, sys
presets = json.load(open(sys.argv[1]))
builds = {p["name"]: p for p in presets["buildPresets"]}
workflow = next(w for w in presets["workflowPresets"] if w["name"] == "demo")
for step in workflow["steps"]:
    if step["type"] == "build":
        print(" ".join(builds[step["name"]].get("targets", ["all"])))
PY
)
plan=$(cmake --build "$scratch" --target $targets -- -n)
for program in rfquery rfconfig rfsend rfnet rfsim; do
  echo "$plan" | grep -q "Linking CXX executable $source_dir/build/demo/bin/$program\$" ||
    { echo "FAIL: the demo workflow does not build $program into build/demo/bin/"; exit 1; }
done
rm -rf "$scratch" "$scratch.log"
echo "demo preset: no GoogleTest needed; the five programs go to build/demo/bin/"
