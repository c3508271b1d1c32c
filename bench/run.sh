#!/bin/sh
# Runs the benchmark; the Python peer needs Debian's pyserial, installed here when missing.
# Usage: run.sh RFBENCH RFQUERY SHELL_PEER PYTHON_PEER RFSEND RUNS RFCONFIG RFBARE RFNET
set -eu
if ! /usr/bin/python3 -c 'import serial' 2>/dev/null; then
  echo "bench: installing python3-serial for the Python peer" >&2
  apt-get install -y -q python3-serial >/dev/null || {
    apt-get update -q >/dev/null && apt-get install -y -q python3-serial >/dev/null
  }
fi
exec "$@"
