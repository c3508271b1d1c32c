/*
 * Describes an errno value; strerrordesc_np() returns null for an unknown number, hence the
 * fallback.
 */
#include "base/error_text.h"

#include <cstring>

const char* error_text(int error) {
  const char* text = strerrordesc_np(error);
  return text != nullptr ? text : "unknown error";
}
