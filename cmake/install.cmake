# What `cmake --install` puts where, and the Debian package that CPack makes of it.

set(RFTOOLS_PROGRAMS rfquery rfconfig rfsend rfsim)

install(TARGETS ${RFTOOLS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(program IN LISTS RFTOOLS_PROGRAMS)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in
                 ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${program}.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # bash-completion loads a command's completion from a file named after it.
  install(FILES ${PROJECT_SOURCE_DIR}/completion/rftools.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${program})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rftools)
set(CPACK_PACKAGE_VENDOR "rftools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line tools for XBee radio modules in AT command mode")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "rfquery reads nine parameters of an XBee module on a serial port, rfconfig sets its\n"
    "network id, addresses and speed, and rfsend sends any AT command lines. rfsim emulates\n"
    "a module on a pseudo-terminal, for trying the tools without hardware.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "rftools developers <rftools@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
