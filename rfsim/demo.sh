#!/bin/sh
# Starts an emulated module on a pseudo-terminal and reads it with rfquery at 9600 bit/s
# (mode 3, a factory module's speed). Usage: demo.sh RFSIM RFQUERY
set -u
rfsim=$1
rfquery=$2
portfile=$(mktemp)
trap 'rm -f "$portfile"' EXIT
"$rfsim" >"$portfile" &
sim=$!
tries=0
while [ ! -s "$portfile" ] && [ $tries -lt 50 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
port=$(head -n 1 "$portfile")
if [ -z "$port" ]; then
  echo "demo: the emulator did not start" >&2
  kill "$sim" 2>/dev/null
  exit 1
fi
echo "rfquery $port 3" >&2
"$rfquery" "$port" 3
status=$?
kill "$sim"
wait "$sim"
exit $status
