#pragma once

#include <cstddef>
#include <string>

/// The longest value that a parameter may be given.
inline constexpr std::size_t value_limit = 40;

/// The four command lines, "at" + command + value + CR LF, filled before the threads start.
extern char atid[55];
extern char atmy[55];
extern char atdl[55];
extern char atbd[55];

/// The writer thread: enters command mode, sends the four lines with their echoes, leaves.
int rfconfig();

/// With --json: the module's answers to the four lines, "id" to "bd", as one JSON object.
std::string answers_as_json();
