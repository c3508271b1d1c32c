#pragma once
// A gateway whose module is in AT mode (AP=0, as it leaves the factory): rfnet puts it into API
// mode for its run, not saved, and back to AT mode at the end, whatever the end.

#include "cli/cli.h"
#include "line/serial_link.h"

struct GatewayMode {
  bool switched = false; ///< the module was put into API mode for this run
  bool saves = false;    ///< the run saves the module's values: AP=0 is saved again after it
};

/// Asks the module on `link` for its AP in a frame, shown nowhere; where no frame answers, asks
/// in command mode and, where it is 0, sets the AP the run speaks for the run alone. Returns -1
/// to go on, or the exit status after the transcript said why the module answered neither.
int take_gateway_into_api_mode(SerialLink& link, CommandLine& line, GatewayMode& mode);
/// Where the module was switched: AP=0 again (and saved, where the run saved), before the run's
/// signal, if any, ends the tool.
void put_gateway_back(SerialLink& link, const CommandLine& line, const GatewayMode& mode);
