#pragma once
// The claims other programs make on a port: an flock(), a record lock (fcntl), or a UUCP lock
// file (LCK..NAME in /var/lock or /run/lock). The tools honour all three, take the flock
// themselves, and never create lock files.

#include <string>
#include <string_view>
#include <sys/types.h>

/// Whether another program holds the port `path`, open as `fd`. Otherwise takes the flock,
/// which lasts as long as the descriptor. `holder` names the program where a lock file does,
/// with its name as the file gives it or else as it runs ("pid 4321 minicom in
/// /var/lock/LCK..ttyUSB0"), and stays empty otherwise.
bool port_in_use(int fd, const char* path, std::string& holder);

/// Whether the port, in use by another program, is free within `seconds` (--lock-wait): looks
/// again every 100 ms, and takes the flock as port_in_use() does, which names `holder` at the
/// last look. A signal ends the wait.
bool wait_for_port(int fd, const char* path, long seconds, std::string& holder);

/// The process that a UUCP lock file names: its content is the pid as text ("%10d\n", perhaps
/// followed by a program and a user name) or as a binary int. 0 when it names none.
pid_t lock_file_pid(std::string_view content);
