# The usual hardening of a distribution's programs, for the optimized builds that are
# installed: fortified libc calls, stack protection, PIE and full RELRO. Sanitizer builds
# bring their own instrumentation and leave this out.
option(RFTOOLS_HARDEN "Build with the usual hardening flags (optimized builds)" ON)
if(RFTOOLS_HARDEN AND NOT RFTOOLS_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
