#pragma once

/// The system's text for an errno value; unlike strerror(), safe on any thread.
const char* error_text(int error);
