# The protections a distribution builds its packages with, for our own builds too: stack
# protector, fortified libc calls (they need optimisation), control-flow protection where
# the compiler has it, a position-independent executable, and relocations made read-only
# after start-up with every symbol bound at once. Flags a packager passes in
# CMAKE_<LANG>_FLAGS or CMAKE_EXE_LINKER_FLAGS (dpkg-buildflags) decide where they say
# anything about the same protection, since our options would come after theirs.
# Windows builds are left to their own toolchain's defaults: MinGW's stack protector and
# fortify need its libssp, and the ELF linker options mean nothing there. WebAssembly is
# left alone too: its memory holds no code to jump into, and Emscripten's libc has no stack
# protector guard to link against.
if(WIN32 OR MSVC OR EMSCRIPTEN)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(given_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_C_FLAGS_${build_type}} ${CMAKE_CXX_FLAGS_${build_type}}")
set(given_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${build_type}}")

if(NOT given_flags MATCHES "-f(no-)?stack-protector")
  add_compile_options(-fstack-protector-strong)
endif()

# Only the optimised build types: without optimisation glibc warns and fortifies nothing.
# The sanitizers check memory accesses themselves, in more detail than the fortified
# functions, which would hide some calls from them.
if(NOT given_flags MATCHES "_FORTIFY_SOURCE" AND NOT QUOBEX_SANITIZE)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

if(NOT given_flags MATCHES "-f(no-)?cf-protection")
  check_cxx_compiler_flag(-fcf-protection QUOBEX_HAS_CF_PROTECTION)
  if(QUOBEX_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()
endif()

if(NOT given_flags MATCHES "-f(no-)?(pie|PIE)" AND NOT given_link_flags MATCHES "-(no-)?pie")
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

if(NOT given_link_flags MATCHES "relro")
  add_link_options(LINKER:-z,relro)
endif()
if(NOT given_link_flags MATCHES "-z,(now|lazy)")
  add_link_options(LINKER:-z,now)
endif()
