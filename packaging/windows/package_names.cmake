# Read by cpack for each generator: the zip and the installer get names of their own.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "quobex2-${CPACK_PACKAGE_VERSION}-setup")
else()
  set(CPACK_PACKAGE_FILE_NAME "quobex2-${CPACK_PACKAGE_VERSION}-win64")
endif()
