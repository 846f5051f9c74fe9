# Writes a C++ source with the bytes of every resource listed in LIST_FILE, except the
# numbers in OMIT, and the table findResource looks them up in.
# Run as: cmake -DLIST_FILE=... -DOUTPUT=... -DOMIT="2502;..." [-DSMALL_DIR=...] -P EmbedResources.cmake
# With -DHEADER=... instead of OUTPUT it writes the header of named ids (resource::<name>).
cmake_minimum_required(VERSION 3.25)
get_filename_component(dir ${LIST_FILE} DIRECTORY)
file(STRINGS ${LIST_FILE} lines REGEX "^[0-9]")

if(DEFINED HEADER)
  set(ids "")
  set(sounds "")
  foreach(line ${lines})
    string(REGEX MATCHALL "[^ \t]+" fields "${line}")
    list(LENGTH fields count)
    if(count LESS 4)
      message(FATAL_ERROR "${LIST_FILE}: no name in \"${line}\"")
    endif()
    list(GET fields 0 id)
    list(GET fields 1 type)
    list(GET fields 2 file)
    list(GET fields 3 name)
    string(APPEND ids "// ${type} ${file}\nconstexpr int ${name} = ${id};\n")
    if(type STREQUAL "Sound")
      list(APPEND sounds ${name})
    endif()
  endforeach()
  list(JOIN sounds ", " sounds)
  file(WRITE ${HEADER}.tmp "// Generated from ${LIST_FILE}; do not edit.
// The numbers of the resources built into the executable, for platform::findResource
// and platform::playSoundResource.
#pragma once

namespace resource {

${ids}
// Every sound, in the order of the list (the sound layer decodes them all up front).
constexpr int sounds[] = {${sounds}};

}  // namespace resource
")
  file(COPY_FILE ${HEADER}.tmp ${HEADER} ONLY_IF_DIFFERENT)
  file(REMOVE ${HEADER}.tmp)
  return()
endif()

set(arrays "")
set(entries "")
foreach(line ${lines})
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(GET fields 0 id)
  list(GET fields 1 type)
  list(GET fields 2 name)
  if(id IN_LIST OMIT)
    continue()
  endif()
  # A build may give smaller copies of some files (SMALL_DIR, see resources/CMakeLists.txt).
  set(path ${dir}/${name})
  if(SMALL_DIR AND EXISTS ${SMALL_DIR}/${name})
    set(path ${SMALL_DIR}/${name})
  endif()
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "alignas(4) const uint8_t resource${id}[${size}] = {\n${bytes}};\n")
  string(APPEND entries "    {${id}, ResourceType::${type}, resource${id}, ${size}},\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from ${LIST_FILE}; do not edit.
#include \"platform/resources.h\"

namespace platform {
namespace {
${arrays}
struct Entry {
  int id;
  ResourceType type;
  const uint8_t* data;
  size_t size;
};
const Entry table[] = {
${entries}    {0, ResourceType::Picture, nullptr, 0},
};
}  // namespace

Resource findResource(int id, ResourceType type) {
  for (const Entry& e : table) {
    if (e.data != nullptr && e.id == id && e.type == type) return Resource{e.data, e.size};
  }
  return Resource{};
}

}  // namespace platform
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
