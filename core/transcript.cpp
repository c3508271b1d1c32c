/*
 * Hands each text for standard error straight to write_all().
 */
#include "transcript.h"

#include <unistd.h>

#include "write_all.h"

void show(std::string_view text) { write_all(STDERR_FILENO, text); }
