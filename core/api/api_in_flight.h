#pragma once
// API mode with many modules: the requests to different modules in flight at once, so that a
// network of hundreds takes about the line's (or the radio's) time for their frames, not each
// module's time one after another, and never more in flight than the module can hold.

#include <cstddef>
#include <span>

#include "catalog/line_groups.h"

struct Run;

/// The module's serial receive buffer: 202 bytes on the 802.15.4 modules, which de-assert CTS
/// 17 bytes before it is full. Without CTS (a pseudo-terminal, an adapter that wires none)
/// what the host writes past its end is lost, so the host keeps what it has written and not
/// yet seen answered under that threshold.
inline constexpr std::size_t module_receive_window = 202 - 17;
/// With --flow rtscts the module's CTS holds the line when its buffer fills: the frames in
/// flight are bounded only by their count. An answer comes some 30 ms after its request and
/// the channel carries an exchange in about 4 ms, so 32 keep it busy; more would only queue
/// in the module, where its radio's own requests hold the nodes' answers back past their
/// timeout.
inline constexpr std::size_t most_frames_in_flight = 32;
/// A request that the radio failed (a remote command's "transmission failed", a transmit
/// status of no acknowledgement or a busy channel) goes out this many times more before its
/// module counts as unreachable.
inline constexpr int radio_retries = 2;

/// Sends the lines of every group: one in flight per group at any time, in the order of its
/// lines, the earlier groups first, and no more frames in flight than module_receive_window
/// bytes (one at least; with --flow rtscts, most_frames_in_flight frames); each answer goes to
/// `groups.answers`. A group's lines are made when its first goes out. A module that does not
/// answer within the timeout holds up no other; one whose request the radio failed radio_retries +
/// 1 times counts as unreachable, and its other requests fail without going out. Each line shows on
/// the transcript when its request goes and its answer when it comes, under its group's heading
/// (again where another group's lines came between); on a terminal a status line says how many
/// modules have answered.
void exchange_in_flight(Run& run, LineGroups& groups);
