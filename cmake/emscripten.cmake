# Builds for the browser with Debian's Emscripten (tools/build-web): its own toolchain file,
# plus the node module path its linker needs. Debian's node does not search
# /usr/share/nodejs, where the packaged acorn that emcc's JavaScript optimiser loads lives,
# so every link runs with NODE_PATH set, whoever starts the build.
set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# Node 20 runs emcc's output (the tests) only without its own fetch, which the module
# would otherwise take for the browser's.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node;--no-experimental-fetch)

# zlib, libpng and GoogleTest built for the browser by tools/build-web, beside Emscripten's
# own system root.
set(QUOBEX_WEB_DEPS "" CACHE PATH "Prefix of zlib, libpng and GoogleTest built with Emscripten")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOBEX_WEB_DEPS)
if(QUOBEX_WEB_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUOBEX_WEB_DEPS})
endif()
