#!/bin/sh
# Runs COMMAND in a private mount namespace whose /dev holds made-up serial devices, so that a
# test sees a known set of them and never the machine's own. They are plain files: nothing
# there can be opened as a port. The namespace's /dev keeps null, tty, ptmx and pts for shells
# and pseudo-terminals. COMMAND sees RFTOOLS_MADE_UP_DEVICES=1; where no such namespace can be
# made, it runs as it is, without that variable, after a line that says so.
# Usage: with_made_up_devices.sh COMMAND...
set -u

as_is() {
  echo "made-up devices: $1; the cases that need them are skipped" >&2
  shift
  unset RFTOOLS_MADE_UP_DEVICES
  exec "$@"
}

if [ -z "${RFTOOLS_DEVICES_NAMESPACE-}" ]; then
  # Outside root, a user namespace of its own lets the mounts happen.
  [ "$(id -u)" = 0 ] && user= || user=--map-root-user
  if command -v unshare >/dev/null 2>&1 && unshare --mount $user true 2>/dev/null; then
    RFTOOLS_DEVICES_NAMESPACE=1 exec unshare --mount --propagation private $user sh "$0" "$@"
  fi
  as_is "no private mount namespace here" "$@"
fi

stage=$(mktemp -d) || as_is "no temporary folder" "$@"
made() {
  mount -t tmpfs -o mode=755 rftools-dev "$stage" || return 1
  for node in null zero full random urandom tty; do
    : >"$stage/$node" && mount --bind "/dev/$node" "$stage/$node" || return 1
  done
  # Pseudo-terminals of the namespace's own.
  mkdir "$stage/pts" "$stage/shm" &&
    mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$stage/pts" &&
    ln -s pts/ptmx "$stage/ptmx" || return 1
  ln -s /proc/self/fd "$stage/fd" && ln -s /proc/self/fd/0 "$stage/stdin" &&
    ln -s /proc/self/fd/1 "$stage/stdout" && ln -s /proc/self/fd/2 "$stage/stderr" || return 1
  mkdir -p "$stage/serial/by-id" && : >"$stage/ttyUSB0" && : >"$stage/ttyACM0" &&
    ln -s ../../ttyUSB0 "$stage/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" ||
    return 1
  mount --move "$stage" /dev
}
if ! made; then
  umount -R "$stage" 2>/dev/null
  rmdir "$stage"
  as_is "could not make the namespace's /dev" "$@"
fi
rmdir "$stage"
RFTOOLS_MADE_UP_DEVICES=1 exec "$@"
