#pragma once

#include <string>

/// The writer thread: enters command mode, sends the nine queries with their labels, leaves.
int rfquery();

/// With --json: the module's answers as one JSON object, "id" to "pl", an ERROR as null.
std::string answers_as_json();
