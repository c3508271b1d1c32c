#pragma once
// Standard input, output and error: open before the port is, so that it never takes the
// number of one of them.

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. False, with errno set,
/// if one stays closed.
bool open_std_descriptors();
