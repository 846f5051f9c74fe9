# Cross-building the Windows program from Linux with Debian's MinGW-w64 (the POSIX-threads
# variant, for std::thread). tools/build-windows uses it; by hand:
#   cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQUOBEX_WINDOWS_DEPS=<prefix of the cross-built libpng and GoogleTest>
# ctest runs the test programs under Wine through tools/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)

# Libraries and headers come only from MinGW's own tree and the prefix of the libraries
# cross-built for it, never from the Linux system; programs (windres, makensis) from the host.
set(QUOBEX_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built libpng and GoogleTest")
# try_compile projects read this file again and need the same search roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUOBEX_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${QUOBEX_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# MinGW ships zlib both as an import library and a static one: the game links the static one.
set(ZLIB_USE_STATIC_LIBS ON)
