#include "rfconfig/bd_value.h"

#include "line/speeds.h"

std::string bd_value(const char* given) {
  // The module reads a BD above 7 as a rate of its own in hexadecimal (9600 as 0x9600, 38400
  // bit/s) and may take it: the module would then be lost at a speed nobody chose.
  for (const SpeedEntry* row = speeds; row->mode != nullptr; ++row) {
    if (given == std::to_string(row->rate)) return row->mode;
  }
  return given;
}
