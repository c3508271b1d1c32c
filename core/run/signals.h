#pragma once
// SIGINT, SIGTERM and SIGHUP: the first stops the run, which then leaves the module's command
// mode, puts the line back and ends the tool by the same signal; a second puts the line's
// settings back and ends the tool at once. What the handler reaches is the process's only
// mutable state: the signal's number, the descriptor that wakes the run, and the line to put
// back.

#include <termios.h>

/// Installs the handlers and ignores SIGPIPE, so that a closed standard error or output cannot
/// end the tool before it has left command mode. First thing in main: before the line is touched.
void catch_signals();
/// The descriptor that a caught signal makes readable (a run's stop pipe), or -1 for none.
void wake_on_signal(int descriptor);
/// The line that a second signal puts back before the tool ends at once; `fd` -1 for none.
void restore_on_second_signal(int fd, const termios& found);
/// The number of the signal that stopped the run, or 0.
int caught_signal();
/// Writes the one byte that wakes a stop descriptor. Async-signal-safe.
void wake(int descriptor);
/// From here until release_signals(), a caught signal waits: stop_requested() does not see it,
/// a second one does not end the tool, and the run's loop shows `message` once when the first
/// comes. For a step that must not be cut in two: a network's change between its first apply and
/// its last. A later call changes the message.
void hold_signals(const char* message);
/// Ends the hold: a signal caught meanwhile stops the run now.
void release_signals();
bool signals_held();
/// The message of a hold for a signal that came, once; null when none is due.
const char* take_held_message();
/// After the clean-up of a run that a signal stopped: ends the process by that signal, with its
/// default action, as a shell expects of a child it should stop for. Returns only when no
/// signal was caught.
void die_of_caught_signal();
