# RFTOOLS_SANITIZE=address,undefined or thread builds every target, the programs that the
# end-to-end tests run among them, with those sanitizers; any report stops the program.
set(RFTOOLS_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")
if(RFTOOLS_SANITIZE)
  add_compile_options(-fsanitize=${RFTOOLS_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${RFTOOLS_SANITIZE})
endif()
