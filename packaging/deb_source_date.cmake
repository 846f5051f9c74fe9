# Run by cpack before it builds the package: the times in the archive are those of the last
# commit, so that the same commit gives the same .deb wherever and whenever it is built.
# A SOURCE_DATE_EPOCH given by the builder stays; outside a git checkout the package gets
# the build's times, as before.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
find_program(git_command git)
if(NOT git_command)
  return()
endif()
execute_process(COMMAND ${git_command} log -1 --format=%ct
                WORKING_DIRECTORY ${CPACK_QUOBEX_SOURCE_DIR}
                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status ERROR_QUIET)
if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
