#pragma once
// rfnet backup DIR: a profile of the local module and of every node a discovery finds, each
// DIR/ADDRESS.json as rfquery --save writes one, and DIR/network.json.

#include <string>

#include "cli/cli.h"
#include "line/serial_link.h"

/// Runs the reads on the open `link` and writes the files. A module that did not answer every
/// read gets no file (an old one stays) and is named; the run then ends with exit_no_answer.
int backup_network(const CommandLine& line, SerialLink& link, const std::string& folder,
                   int passes);
