#!/bin/bash
# The bash completion offers ports and speed modes in each tool's own places.
set -u
. "$1"
failures=0

# complete WORDS...: what the completion offers for the last word.
complete_words() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _rftools
    echo "${COMPREPLY[*]}"
}

expect() {
    local wanted=$1
    shift
    local got
    got=$(complete_words "$@")
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: '$*' offers '$got', expected '$wanted'"
        failures=$((failures + 1))
    fi
}

speeds="0 1 2 3 4 5 6 7 1200 2400 4800 9600 19200 38400 57600 115200"
expect "USB0 USB1" rfquery U
expect "S0 S1" rfquery S
expect "$speeds" rfquery USB0 ""
expect "9600" rfquery USB0 96
expect "" rfquery USB0 3 ""
expect "USB0 USB1" /usr/bin/rfconfig US
expect "" rfconfig USB0 1234 ""
expect "$speeds" rfconfig USB0 1234 1 2 3 ""
expect "$speeds" rfsend USB0 ""
expect "" rfsend USB0 3 ""
expect "--help --version" rfquery --
expect "0 1 2 3 4 5 6 7" rfsim --bd ""
expect "--strict-lf" rfsim --st

if ((failures == 0)); then
    echo "completion: all cases passed"
fi
exit $((failures > 0))
