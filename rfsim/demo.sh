#!/bin/sh
# Starts an emulated module on a pseudo-terminal and reads it with rfquery at 9600 bit/s
# (mode 3, a factory module's speed). Usage: demo.sh RFSIM RFQUERY
set -u
rfsim=$1
rfquery=$2
# The port is there once rfsim --daemon has returned: its path, then the pid that serves it.
started=$("$rfsim" --daemon) || { echo "demo: the emulator did not start" >&2; exit 1; }
set -- $started
port=$1
sim=$2
echo "rfquery $port 3" >&2
"$rfquery" "$port" 3
status=$?
kill "$sim"
exit $status
