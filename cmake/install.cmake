# What `cmake --install` puts where, and the Debian package that CPack makes of it.

set(RFTOOLS_PROGRAMS rfquery rfconfig rfsend rfsim)
set(RFTOOLS_MAINTAINER "rftools developers <maintainers@rftools.org>")

# The path of FOLDER (one of the CMAKE_INSTALL_<dir> folders) as install(CODE) sees it, under
# the prefix given when installing; without DESTDIR, which file(INSTALL) adds by itself.
function(rftools_installed_path variable folder)
  if(IS_ABSOLUTE ${folder})
    set(${variable} "${folder}" PARENT_SCOPE)
  else()
    set(${variable} "\${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

install(TARGETS ${RFTOOLS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripping install (the package's, or install --strip) also drops the compilers' .comment
# section, as Debian's own packaging does.
rftools_installed_path(bindir ${CMAKE_INSTALL_BINDIR})
foreach(program IN LISTS RFTOOLS_PROGRAMS)
  if(CMAKE_STRIP)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}${bindir}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  endif()
endforeach()

# Man pages and the changelog go in compressed by gzip -9n when installing: no name and no time
# in the header, so the same source always gives the same bytes. Each install writes its own
# copy, so that two installs at once never share a file.
find_program(RFTOOLS_GZIP gzip REQUIRED)
function(rftools_install_gzipped source folder name)
  rftools_installed_path(path ${folder})
  install(CODE "
    set(compressed \"\$ENV{DESTDIR}${path}/${name}.gz\")
    message(STATUS \"Installing: \${compressed}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${path}\")
    execute_process(COMMAND \"${RFTOOLS_GZIP}\" -9n -c \"${source}\"
                    OUTPUT_FILE \"\${compressed}\" COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD \"\${compressed}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${compressed}\")")
endfunction()

foreach(program IN LISTS RFTOOLS_PROGRAMS)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in
                 ${PROJECT_BINARY_DIR}/man/${program}.1 @ONLY)
  rftools_install_gzipped(${PROJECT_BINARY_DIR}/man/${program}.1
                          ${CMAKE_INSTALL_MANDIR}/man1 ${program}.1)
endforeach()

# The profile's JSON Schema, for editors and for checking profiles before they are loaded.
install(FILES ${PROJECT_SOURCE_DIR}/share/profile.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rftools)

# The licence and the changelog where Debian keeps them; the copyright file is LICENSE in the
# machine-readable format, each line of the text indented, a blank one written " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*\nCopyright[^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(RFTOOLS_LICENSE_TEXT " ${license}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
               ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A native package (no Debian revision) keeps its changelog as changelog.gz.
rftools_install_gzipped(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_INSTALL_DOCDIR}
                        changelog)

# Completion: bash-completion and fish load a command's completion from a file named after the
# command, so each has one file, under rfquery's name, and links to it for the other three.
set(bash_completions ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
set(fish_completions ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/completion/bash ${PROJECT_BINARY_DIR}/completion/fish)
install(FILES ${PROJECT_SOURCE_DIR}/completion/rftools.bash
        DESTINATION ${bash_completions} RENAME rfquery)
install(FILES ${PROJECT_SOURCE_DIR}/completion/rftools.fish
        DESTINATION ${fish_completions} RENAME rfquery.fish)
foreach(program rfconfig rfsend rfsim)
  file(CREATE_LINK rfquery ${PROJECT_BINARY_DIR}/completion/bash/${program} SYMBOLIC)
  file(CREATE_LINK rfquery.fish ${PROJECT_BINARY_DIR}/completion/fish/${program}.fish SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/completion/bash/${program} DESTINATION ${bash_completions})
  install(FILES ${PROJECT_BINARY_DIR}/completion/fish/${program}.fish
          DESTINATION ${fish_completions})
endforeach()
# zsh reads the #compdef line of one file for all four. Debian's zsh looks for what packages
# bring in /usr/share/zsh/vendor-completions, and in site-functions under other prefixes, so the
# folder is chosen when installing: the package installs to /usr what was configured for
# /usr/local.
rftools_installed_path(datadir ${CMAKE_INSTALL_DATADIR})
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zsh_completions \"${datadir}/zsh/vendor-completions\")
  else()
    set(zsh_completions \"${datadir}/zsh/site-functions\")
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/completion/_rftools\" DESTINATION \"\${zsh_completions}\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rftools)
set(CPACK_PACKAGE_VENDOR "rftools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line tools for XBee radio modules on a serial port")
# Debian wants the lines of the long description no longer than 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "rfquery reads the parameters of an XBee module on a serial port, rfconfig\n"
    "sets its network id, addresses and speed, and rfsend sends any AT command\n"
    "lines, in the module's AT command mode or in its API mode. rfsim emulates a\n"
    "module on a pseudo-terminal, for trying the tools without hardware.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RFTOOLS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build (cmake/toolchain-*.cmake) names its target; CPack would take this machine's.
if(CMAKE_CROSSCOMPILING AND RFTOOLS_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${RFTOOLS_DEBIAN_ARCH})
  # dpkg-shlibdeps finds the target's libraries where the cross toolchain has them, and the
  # package depends on the target's packages of them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_FIND_ROOT_PATH}/lib)
  set(CPACK_RFTOOLS_SHLIBDEPS ${PROJECT_SOURCE_DIR}/packaging/cross-shlibdeps)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cross_cpack.cmake)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships programs without their symbol tables.
set(CPACK_STRIP_FILES ON)
include(CPack)
