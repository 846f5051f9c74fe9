# Run by cpack between staging the install and building the package: Debian puts the
# binaries of games in /usr/games, so the executable moves there from usr/bin.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(MAKE_DIRECTORY ${root}/usr/games)
file(RENAME ${root}/usr/bin/quobex2 ${root}/usr/games/quobex2)
file(GLOB others ${root}/usr/bin/*)
if(NOT others)
  file(REMOVE_RECURSE ${root}/usr/bin)
endif()
