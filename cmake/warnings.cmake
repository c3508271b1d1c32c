# Warnings for every target of the project.
add_library(rftools_warnings INTERFACE)
target_compile_options(rftools_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wformat=2 -Wnon-virtual-dtor -Wold-style-cast -Wcast-qual -Wnull-dereference
  $<$<BOOL:${RFTOOLS_WERROR}>:-Werror>)
