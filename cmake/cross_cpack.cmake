# Read by CPack (CPACK_PROJECT_CONFIG_FILE) for a cross build: dpkg-shlibdeps through
# packaging/cross-shlibdeps, which names the target's packages as the target has them.
if(CPACK_RFTOOLS_SHLIBDEPS)
  set(SHLIBDEPS_EXECUTABLE ${CPACK_RFTOOLS_SHLIBDEPS})
endif()
