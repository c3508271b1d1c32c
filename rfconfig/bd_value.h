#pragma once
// rfconfig's BD value as it goes to the module.

#include <string>

/// The text sent after atbd for the value `given`: the speed mode of one of the eight bit rates
/// ("9600" gives "3"), any other value as given.
std::string bd_value(const char* given);
