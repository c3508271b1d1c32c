#pragma once
// What the line remembers between runs: the module takes "+++" only after its guard time of
// silence from the host, and a run cannot hear how long ago the run before it wrote. So each
// run leaves, per device, a small record of when its last byte left and of the module's guard
// time as it knew it, beside the port locks. In API mode the module answers a frame whenever it
// can, after the run that sent it has gone: the record also keeps the next frame id and the end
// of a discovery left running, so that the next run tells those answers from its own. A record that
// is missing, stale, another device's or damaged is no record: it never makes a run fail.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Which device instance a record speaks of: its device number, and its node's inode and
/// change time, which are new each time the node is made (a pseudo-terminal opened again, an
/// adapter plugged in again).
struct DeviceIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t changed_ns = 0;
};

struct LineMemory {
  /// When the last byte a run wrote had left the line, on the steady clock in nanoseconds
  /// (the system's monotonic clock, the same for every process).
  std::int64_t last_byte_ns = 0;
  /// The module's guard time as that run knew it, in ms; 0 when it did not.
  long guard_time_ms = 0;
  /// The id the next run's first frame takes: past every id that run used, whose answers may
  /// still be on their way. 0: not known (a record of the first release, or of no API run).
  std::uint8_t next_frame_id = 0;
  /// When a discovery that run left running ends, on the steady clock in nanoseconds: the
  /// module holds every request until then. 0: none.
  std::int64_t discovery_end_ns = 0;
};

/// A record as read back: the memory, and whether this user wrote it (another's guard time is
/// not taken on trust; its last byte costs at most one guard time of waiting).
struct RecalledLine {
  bool found = false;
  bool own = false;
  LineMemory memory;
};

/// The record's text.
std::string line_record_text(const DeviceIdentity& identity, const LineMemory& memory);
/// Reads a record's text of `identity`; false for another device's, or a damaged one.
bool read_line_record(std::string_view text, const DeviceIdentity& identity, LineMemory& memory);

/// The identity of the device open as `fd`; false when it is none.
bool device_identity(int fd, DeviceIdentity& identity);
/// Where records may live, in the order tried: the runtime lock directory, and
/// $XDG_RUNTIME_DIR for when a record there cannot be written.
std::vector<std::string> line_memory_directories();
/// The record of `identity` in `directories`: the one with the latest last byte (its frame id
/// and discovery too), its guard time only where this user wrote it. A link, a file that is no
/// regular one or that cannot be read is passed over.
RecalledLine recall_line(const DeviceIdentity& identity,
                         const std::vector<std::string>& directories);
/// Writes the record of `identity` into the first of `directories` that takes it: a new file,
/// renamed over the old one, so that no link is followed and no reader sees half of one.
/// Nothing when none does.
void remember_line(const DeviceIdentity& identity, const LineMemory& memory,
                   const std::vector<std::string>& directories);
