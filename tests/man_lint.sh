#!/bin/sh
# The man pages render without a single warning. Usage: man_lint.sh PAGE...
set -u
status=0
for page in "$@"; do
  warnings=$(groff -ww -man -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: $page"
    echo "$warnings"
    status=1
  fi
done
[ $status -eq 0 ] && echo "man pages: no warnings"
exit $status
