#pragma once

#include <cstring>

namespace rfsim {

/// The system's text for an errno value; unlike strerror(), safe on any thread.
inline const char* error_text(int error) {
  const char* text = strerrordesc_np(error);
  return text != nullptr ? text : "unknown error";
}

} // namespace rfsim
