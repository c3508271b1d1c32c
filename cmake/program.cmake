# rftools_tool(NAME SOURCES...): one of the three tools, with the core compiled in.
# The C++ runtime is linked in statically: the tools use a few of its functions, and loading
# the whole shared library would cost each run more time and memory than all their work.
function(rftools_tool name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE rfcore rftools_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT RFTOOLS_SANITIZE)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
