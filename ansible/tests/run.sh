#!/bin/sh
# The collection for real: built and installed as a user installs it, each module's
# documentation read by ansible-doc, and playbooks run on localhost (connection local) against
# modules that rfsim plays, with the programs of BIN_DIR. Ends with "ansible: N passed, N failed".
#
# Usage: ansible/tests/run.sh BIN_DIR   (BIN_DIR holds rfquery, rfconfig and rfsim)
set -u
if [ $# -ne 1 ] || [ ! -x "$1/rfsim" ]; then
  echo "Usage: $0 BIN_DIR (a directory that holds rfquery, rfconfig and rfsim)" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
collection=$(dirname "$here")
work=$(mktemp -d)
sims=""
cleanup() {
  for pid in $sims; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

passed=0
failed=0
skipped=0
pass() {
  passed=$((passed + 1))
  echo "ok: $1"
}
fail() {
  failed=$((failed + 1))
  echo "FAILED: $1"
  sed 's/^/    /' "$work/out"
}
skip() {
  skipped=$((skipped + 1))
  echo "skipped: $1"
}

# Ansible's own state stays in the scratch directory: no user configuration, no cowsay, and
# the collection only from where it was installed here.
export ANSIBLE_HOME="$work/home"
export ANSIBLE_CONFIG="$work/none.cfg"
export ANSIBLE_COLLECTIONS_PATH="$work/collections"
export ANSIBLE_LOCAL_TEMP="$work/tmp"
export ANSIBLE_REMOTE_TEMP="$work/remote"
export ANSIBLE_NOCOWS=1
export ANSIBLE_FORCE_COLOR=0
export ANSIBLE_PYTHON_INTERPRETER=auto_silent

# A module on rfsim at $work/NAME, stopped at the end.
start_module() {
  name=$1
  shift
  # shellcheck disable=SC2046 # rfsim prints "PATH PID"
  set -- $("$bin/rfsim" --daemon --link "$work/$name" "$@")
  sims="$sims $2"
}

# ansible-playbook on localhost with the extra variables given; its output in $work/out.
play() {
  book=$1
  shift
  ansible-playbook -i localhost, -c local "$here/playbooks/$book.yml" \
    -e "bin=$bin" -e "fake=$here/fake" -e "log=$work/fake-log" "$@" >"$work/out" 2>&1
}

# The PLAY RECAP line of the last playbook holds this (such as "changed=1").
recap_has() {
  grep -A1 '^PLAY RECAP' "$work/out" | grep -q " $1 "
}

# Parameter NAME of the module at PORT as rfquery reads it: read_param PORT NAME [SPEED_MODE]
read_param() {
  "$bin/rfquery" --json --param "$2" "$1" "${3:-3}" 2>/dev/null |
    python3 -c 'import json, sys; print(json.load(sys.stdin)[sys.argv[1]])' "$2"
}

has_option() {
  "$bin/$1" --help 2>/dev/null | grep -q -- "$2"
}
load=false
has_option rfconfig --load && load=true
remote=false
has_option rfquery --remote && remote=true

echo "== the collection, built and installed"
mkdir -p "$work/tmp" "$work/build"
modules="config config_info network network_backup network_info network_restore"
if ansible-galaxy collection build --output-path "$work/build" "$collection" >"$work/out" 2>&1 &&
  ansible-galaxy collection install --offline -p "$work/collections" \
    "$work/build"/rftools-xbee-*.tar.gz >>"$work/out" 2>&1 &&
  tar -tzf "$work/build"/rftools-xbee-*.tar.gz >"$work/files"; then
  missing=""
  for file in README.md LICENSE meta/runtime.yml changelogs/changelog.yaml; do
    grep -qx "$file" "$work/files" || missing="$missing $file"
  done
  for module in $modules; do
    grep -qx "plugins/modules/$module.py" "$work/files" || missing="$missing $module"
  done
  if [ -z "$missing" ] && ! grep -q '^tests/' "$work/files"; then
    pass "ansible-galaxy collection build (README, LICENSE, changelog, the six modules, no tests) and install"
  else
    echo "missing:$missing" >>"$work/out"
    fail "ansible-galaxy collection build: what the artifact holds"
  fi
else
  fail "ansible-galaxy collection build and install"
fi
version=$(sed -n 's/^version: *//p' "$collection/galaxy.yml")
project=$(sed -n 's/^project(rftools VERSION \([0-9.]*\) .*/\1/p' "$collection/../CMakeLists.txt")
if [ "$version" = "$project" ]; then
  pass "the collection's version is the programs' ($version)"
else
  echo "galaxy.yml: $version, CMakeLists.txt: $project" >"$work/out"
  fail "the collection's version is the programs'"
fi

echo "== ansible-doc"
for module in $modules; do
  if ansible-doc "rftools.xbee.$module" >"$work/doc" 2>"$work/out" && [ ! -s "$work/out" ] &&
    grep -q '^RETURN VALUES:' "$work/doc" && grep -q '^EXAMPLES:' "$work/doc" &&
    grep -q '^- rftools_bin_dir' "$work/doc" && grep -q '^- lock_wait' "$work/doc"; then
    pass "ansible-doc rftools.xbee.$module"
  else
    cat "$work/doc" >>"$work/out"
    fail "ansible-doc rftools.xbee.$module"
  fi
done
# An option that a module takes from the shared fragment keeps the fragment's description.
port_doc() {
  ansible-doc --json "rftools.xbee.$1" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["rftools.xbee." + sys.argv[1]]["doc"]["options"]["port"]["description"])' "$1"
}
if [ "$(port_doc config_info 2>"$work/out")" = "$(port_doc config 2>>"$work/out")" ] &&
  port_doc config_info | grep -q 'USB0'; then
  pass "config_info's port keeps the shared description"
else
  fail "config_info's port keeps the shared description"
fi

echo "== ansible-test and ansible-lint, in a copy under ansible_collections/rftools/xbee"
# ansible-test takes the collection only where its path names it; the copy also gets the
# integration targets' configuration. Its own state (its sanity environments among them) stays
# in the scratch folder, under a HOME of its own.
tree="$work/tree/ansible_collections/rftools/xbee"
mkdir -p "$work/tree/ansible_collections/rftools" "$work/home" "$work/integration"
cp -R "$collection" "$tree"
cat >"$tree/tests/integration/integration_config.yml" <<EOF
rftools_bin_dir: $bin
rftools_work: $work/integration
rfsim_pid_file: $work/rfsim.pids
EOF
# Debian's ansible-test and the checkers it runs are Debian's Python's: the interpreter named,
# whatever python3 comes first on the PATH.
python=/usr/bin/python3
in_tree() {
  (cd "$tree" && HOME="$work/home" "$@") >"$work/out" 2>&1
}
# The sanity tests that take a checker from pip cannot run offline: ansible-test runs the others,
# and sanity_offline.py runs each of those checkers directly, and says which.
if in_tree "$python" "$here/sanity_offline.py"; then
  pass "ansible-test sanity, offline ($(grep '^ok: ansible-test' "$work/out" | sed 's/^ok: //'); run directly: $(sed -n 's/^ok: \([^,]*\), run directly.*/\1/p' "$work/out" | tr '\n' ' ' | sed 's/ $//'))"
else
  fail "ansible-test sanity, offline"
fi
if in_tree ansible-test units --local --python-interpreter "$python" &&
  grep -Eq '[0-9]+ passed' "$work/out"; then
  pass "ansible-test units ($(grep -Eo '[0-9]+ passed' "$work/out" |
    awk '{ n += $1 } END { print n }') passed)"
else
  fail "ansible-test units"
fi
# ansible-lint with the collection where Ansible finds it, so that each task's options are held
# to the modules' argument specs. ansible-lint on ansible-core 2.14 takes the folder above the
# value of ANSIBLE_COLLECTIONS_PATH for the collections' root: the value names the
# ansible_collections folder itself, which Ansible takes too.
lint() {
  in_tree env ANSIBLE_COLLECTIONS_PATH="$work/tree/ansible_collections" "$python" \
    "$here/lint_tasks.py" "$@"
}
if lint; then
  pass "ansible-lint, every task's options held to the argument specs ($(tail -n 1 "$work/out"))"
else
  fail "ansible-lint"
fi
# A task with an option that no module has fails it.
mkdir -p "$tree/tests/lint"
cat >"$tree/tests/lint/bogus.yml" <<'EOF'
---
- name: A task with an option that config does not have
  hosts: localhost
  gather_facts: false
  tasks:
    - name: Bogus
      rftools.xbee.config:
        port: USB0
        parameters: {ni: kitchen}
        bogus_option: 1
EOF
if ! lint tests/lint/bogus.yml && grep -q 'args\[module\]: Unsupported parameters.*bogus_option' "$work/out"
then
  pass "ansible-lint fails a task with bogus_option"
else
  fail "ansible-lint fails a task with bogus_option"
fi
rm -rf "$tree/tests/lint"
# The targets' handlers stop their rfsim even after a failed task.
if in_tree env ANSIBLE_FORCE_HANDLERS=1 ansible-test integration --local \
  --python-interpreter "$python"; then
  targets=""
  for target in "$tree"/tests/integration/targets/*; do
    case ${target##*/} in setup_*) ;; *) targets="$targets ${target##*/}" ;; esac
  done
  pass "ansible-test integration:$targets"
else
  fail "ansible-test integration"
fi
if [ -f "$work/rfsim.pids" ]; then sims="$sims $(cat "$work/rfsim.pids")"; fi
if [ ! -x "$bin/rfnet" ]; then
  skip "network and network_info against rfsim: $bin has no rfnet (their targets end at once)"
fi

echo "== the stand-in held to the real programs on rfsim"
mkdir -p "$work/contract"
if python3 "$here/contract.py" "$bin" "$work/contract" >"$work/out" 2>&1 &&
  ! grep -q '^skipped: ' "$work/out"; then
  pass "every output the endings playbooks give the stand-in is the real programs' ($(grep -c '^ok: ' "$work/out") samples)"
else
  fail "the stand-in's outputs against the real programs'"
fi

echo "== endings and refusals, against a stand-in for rfconfig, rfsend and rfnet"
# Ansible keeps its temporary files here, so that only the module can remove its profile.
for book in endings refusals network_endings; do
  rm -f "$work"/fake-log*
  if ANSIBLE_KEEP_REMOTE_FILES=1 play "$book"; then pass "$book"; else fail "$book"; fi
done

echo "== against rfsim"
if play wrong_port -e "module_port=$work/nothing-here" -e "load=$load"; then
  if $load; then pass "a wrong port fails with the program's message"; else
    pass "a wrong port fails with the program's message (config_info only)"
    skip "a wrong port fails config (rfconfig has no --load)"
  fi
else
  fail "a wrong port fails with the program's message"
fi

if $load; then
  start_module m1
  apply() {
    play apply -e "module_port=$work/m1" -e speed=3 -e ni=kitchen -e pan_id=1234
  }
  if apply && recap_has changed=1 && [ "$(read_param "$work/m1" ni)" = kitchen ] &&
    [ "$(read_param "$work/m1" id)" = 1234 ]; then
    pass "config changes a module"
  else
    fail "config changes a module"
  fi
  if apply && recap_has changed=0; then
    pass "config again reports no change"
  else
    fail "config again reports no change"
  fi
  if play apply -e "module_port=$work/m1" -e speed=3 -e ni=cellar -e pan_id=1234 --check --diff &&
    recap_has changed=1 && grep -q '"ni": "cellar"' "$work/out" &&
    [ "$(read_param "$work/m1" ni)" = kitchen ]; then
    pass "check mode reports the change, shows its diff and changes nothing"
  else
    fail "check mode reports the change, shows its diff and changes nothing"
  fi
else
  skip "config changes a module, reports no change again, check mode (rfconfig has no --load)"
fi

if $load && $remote; then
  start_module m2 --ap 1 --nodes 2
  if play remote -e "module_port=$work/m2" -e speed=3 -e node=0013A20040B00002 -e ni=far; then
    pass "config and config_info on a remote node through a module in API mode"
  else
    fail "config and config_info on a remote node through a module in API mode"
  fi
else
  skip "a remote node in API mode (no --remote, or rfconfig has no --load)"
fi

if $load && $remote; then
  start_module m4 --ap 1 --nodes 3
  {
    printf 'nodes:\n  hosts:\n'
    for n in 1 2 3; do
      printf '    node%s: {node: "0013A20040B0000%s", ni: "shared%s"}\n' "$n" "$n" "$n"
    done
  } >"$work/nodes.yml"
  if ANSIBLE_FORKS=3 play shared_port -i "$work/nodes.yml" -c local -e "module_port=$work/m4" \
    -e speed=3 && recap_has changed=1 && [ "$(grep -c ' failed=0 ' "$work/out")" -eq 3 ]; then
    pass "three nodes as hosts behind one port, three forks: each waits its turn and sets its node"
  else
    fail "three nodes as hosts behind one port, three forks"
  fi
else
  skip "nodes as hosts behind one port (no --remote, or rfconfig has no --load)"
fi

echo "== an identity value beside a setting"
if $load; then
  start_module m6
  if play identity -e "module_port=$work/m6" -e speed=3 && recap_has changed=1; then
    pass "a task that sets ni beside vr is changed, not skipped, and notifies its handler"
  else
    fail "a task that sets ni beside vr is changed, not skipped, and notifies its handler"
  fi
else
  skip "an identity value beside a setting (rfconfig has no --load)"
fi


echo "== a key, at -vvv"
if $load; then
  start_module m5 --log "$work/m5.log"
  secret=5EC12E7000112233445566778899AABB
  if play key -vvv -e "module_port=$work/m5" -e speed=3 -e "secret=$secret" \
    -e "rfsim_log=$work/m5.log" && ! grep -qi "$secret" "$work/out"; then
    pass "a key is set, every time, and shows nowhere at -vvv (refused in parameters too)"
  else
    grep -in "$secret" "$work/out" | head -n 5 >"$work/shown"
    cat "$work/shown" >>"$work/out"
    fail "a key is set and shows nowhere at -vvv"
  fi
else
  skip "a key (rfconfig has no --load)"
fi


echo "== the README's fleet"
if $load && [ -x "$bin/rfnet" ]; then
  python3 "$here/fleet_from_readme.py" "$collection/../README.md" "$work" >"$work/gateways"
  # The gateways' modules in AT mode, as they leave the factory: rfnet takes them into API
  # mode for its run and back.
  while read -r host speed; do start_module "$host" --bd "$speed" --nodes 2; done <"$work/gateways"
  fleet() {
    PATH="$bin:$PATH" ansible-playbook -i "$work/inventory.yml" "$work/pan.yml" "$@" \
      >"$work/out" 2>&1
  }
  # Each gateway's recap says CHANGES; its module has PAN id 2001 also after a reset and is back
  # in AT mode, and its two nodes answer a discovery there.
  fleet_is() {
    while read -r host speed; do
      grep -Eq "^$host +: ok=1 +changed=$1 +unreachable=0 +failed=0 " "$work/out" || return 1
      # The module resets without leaving command mode: rfsend waits for atcn in vain.
      "$bin/rfsend" --wait "$work/$host" "$speed" atfr >/dev/null 2>&1
      [ "$(read_param "$work/$host" id "$speed")" = 2001 ] || return 1
      [ "$(read_param "$work/$host" ap "$speed")" = 0 ] || return 1
      [ "$("$bin/rfnet" list --json "$work/$host" "$speed" 2>/dev/null |
        python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')" = 2 ] || return 1
    done <"$work/gateways"
  }
  if [ -s "$work/gateways" ] && fleet --diff && fleet_is 1 &&
    [ "$(grep -c '^+        "id": "2001"' "$work/out")" -eq "$((3 * $(wc -l <"$work/gateways")))" ]
  then
    pass "the README's playbook moves every gateway's network to PAN id 2001, nodes and module, each in its diff"
  else
    fail "the README's playbook moves every gateway's network to PAN id 2001"
  fi
  if fleet && fleet_is 0; then
    pass "the README's playbook again changes nothing"
  else
    fail "the README's playbook again changes nothing"
  fi
  # The same gateways, their modules now in API mode with two nodes each, for remote:.
  for pid in $sims; do kill "$pid" 2>/dev/null; done
  sleep 0.5
  while read -r host speed; do
    start_module "$host" --bd "$speed" --ap 1 --nodes 2
  done <"$work/gateways"
  nodes_named() {
    while read -r host speed; do
      for n in 1 2; do
        [ "$("$bin/rfquery" --api --remote "0013A20040B0000$n" --json --param ni \
          "$work/$host" "$speed" 2>/dev/null |
          python3 -c 'import json, sys; print(json.load(sys.stdin)["ni"])')" = "$host-$n" ] ||
          return 1
      done
    done <"$work/gateways"
  }
  if PATH="$bin:$PATH" ansible-playbook -i "$work/inventory.yml" "$work/nodes.yml" \
    >"$work/out" 2>&1 && nodes_named; then
    pass "the README's nodes playbook: each gateway's nodes as hosts, each named through its gateway"
  else
    fail "the README's nodes playbook"
  fi
else
  skip "the README's fleet (rfconfig has no --load, or $bin has no rfnet)"
fi

echo "ansible: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
