#!/bin/sh
# A peer of rfquery in POSIX shell: the same line settings, the same nine queries and the
# same delays, with stty, printf, sleep and cat. Usage: rfquery.sh PORT [BITS_PER_SECOND]
set -u
port=$1
rate=${2:-19200}

exec 3<>"$port"
# 8-N-1, raw, no flow control, CR in as LF: as rfquery sets the line.
stty "$rate" cs8 -parenb -cstopb clocal cread -icanon -echo -echoe -isig -opost \
  -ixon -ixoff -ixany -ignbrk -igncr -inlcr -iuclc icrnl <&3

cat <&3 >&2 &
reader=$!

printf '+++' >&3
printf '+++\n' >&2
sleep 2
for query in id my bd sl sh ch ni ee pl; do
  printf 'at%s\r\n' "$query" >&3
  printf 'at%s:' "$query" >&2
  sleep 0.05
done
printf 'atcn\r\n' >&3

kill "$reader"
wait "$reader" 2>/dev/null
exit 0
