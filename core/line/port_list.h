#pragma once
// --list-ports: the serial devices present, found by their names alone.

#include <cstdio>

/// Prints one line per serial device present, to `to`: each /dev/serial/by-id/ name with the
/// device it points to ("NAME -> DEVICE"), then each /dev/ttyUSB* and /dev/ttyACM*, then each
/// name of the port table whose device exists ("USB0 -> /dev/ttyUSB0"). Only character devices
/// count, and a path that a shell would split or expand is in single quotes. Nothing is opened:
/// the names are read from their directories and looked up, so no device sees a thing.
void list_ports(std::FILE* to);
