# Writes the Windows resource script of the executable from LIST_FILE (resources.txt):
# every picture as RCDATA, every sound as WAVE, the icon's PNG as ICONPNG (all under their
# numbers, where platform/win32/resources.cpp finds them), ICON_FILE as the program's icon
# under the icon's number, MANIFEST as the application manifest, and the version block.
# Run as: cmake -DLIST_FILE=... -DOUTPUT=... -DICON_FILE=... -DMANIFEST=... -DVERSION=2.0.3
#               -P WindowsResources.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(dir ${LIST_FILE} DIRECTORY)
file(STRINGS ${LIST_FILE} lines REGEX "^[0-9]")

set(types_Picture RCDATA)
set(types_Sound WAVE)
set(types_Icon ICONPNG)
set(entries "")
foreach(line ${lines})
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(GET fields 0 id)
  list(GET fields 1 type)
  list(GET fields 2 file)
  if(NOT DEFINED types_${type})
    message(FATAL_ERROR "${LIST_FILE}: unknown resource type ${type}")
  endif()
  string(APPEND entries "${id} ${types_${type}} \"${dir}/${file}\"\n")
  if(type STREQUAL "Icon")
    string(APPEND entries "${id} ICON \"${ICON_FILE}\"\n")
  endif()
endforeach()

string(REPLACE "." "," version_commas "${VERSION}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${LIST_FILE}; do not edit.
#include <windows.h>

${entries}
CREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"${MANIFEST}\"

VS_VERSION_INFO VERSIONINFO
FILEVERSION ${version_commas},0
PRODUCTVERSION ${version_commas},0
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"CompanyName\", \"the Quobex team\"
      VALUE \"FileDescription\", \"Quobex 2, a falling-block puzzle game\"
      VALUE \"FileVersion\", \"${VERSION}\"
      VALUE \"InternalName\", \"quobex2\"
      VALUE \"LegalCopyright\", \"Copyright (c) 2026 the Quobex team, MIT License\"
      VALUE \"OriginalFilename\", \"quobex2.exe\"
      VALUE \"ProductName\", \"Quobex 2\"
      VALUE \"ProductVersion\", \"${VERSION}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
