# The game as a web page (Emscripten, see tools/build-web): in the build directory
# index.html with quobex2.js and quobex2.wasm beside it, the web app manifest and its icons
# (made from the game's own icon by cmake/WebIcons.py), the service worker that keeps the
# files for offline play (platform/web/service-worker.js), and all of them in
# quobex2-<version>-web.zip. The test page (quobex2_test: the same game with the test hooks
# of platform/web/test_hooks.cpp) goes into QUOBEX_WEB_TEST_DIR, never into the published
# files.
#
# Run as a script it finishes a page folder that holds quobex2.js and quobex2.wasm:
#   cmake -DDIR=<folder> -DSOURCE=<platform/web> -DICONS=<folder of the icons> -P WebPage.cmake
# It copies the icons and the manifest in and writes index.html and service-worker.js from
# their templates with the program's size (for the page's progress bar) and the page's
# version: a digest of every file the page is made of, so that any change to any of them
# is a new version, which the service worker keeps whole and apart from the old one. (The
# browser tests run it on a changed copy of a build, as a new build served over an old one.)
set(quobex_page_templates index.html service-worker.js manifest.webmanifest)
set(quobex_page_icons icon-192.png icon-512.png icon-maskable-512.png apple-touch-icon.png)
if(CMAKE_SCRIPT_MODE_FILE)
  foreach(icon ${quobex_page_icons})
    if(NOT ICONS STREQUAL DIR)
      file(COPY_FILE ${ICONS}/${icon} ${DIR}/${icon} ONLY_IF_DIFFERENT)
    endif()
  endforeach()
  file(COPY_FILE ${SOURCE}/manifest.webmanifest ${DIR}/manifest.webmanifest ONLY_IF_DIFFERENT)
  set(digests "")
  foreach(file quobex2.js quobex2.wasm manifest.webmanifest ${quobex_page_icons})
    file(SHA256 ${DIR}/${file} digest)
    string(APPEND digests "${file} ${digest}\n")
  endforeach()
  foreach(template index.html service-worker.js)
    file(SHA256 ${SOURCE}/${template} digest)
    string(APPEND digests "${template} ${digest}\n")
  endforeach()
  string(SHA256 PAGE_VERSION "${digests}")
  string(SUBSTRING ${PAGE_VERSION} 0 16 PAGE_VERSION)
  file(SIZE ${DIR}/quobex2.wasm WASM_BYTES)
  configure_file(${SOURCE}/index.html ${DIR}/index.html @ONLY)
  # What the service worker keeps, each with its digest, index.html now written.
  set(PAGE_FILES "{")
  foreach(file index.html quobex2.js quobex2.wasm manifest.webmanifest ${quobex_page_icons})
    file(SHA256 ${DIR}/${file} digest)
    string(APPEND PAGE_FILES "\n  '${file}': '${digest}',")
  endforeach()
  string(APPEND PAGE_FILES "\n}")
  configure_file(${SOURCE}/service-worker.js ${DIR}/service-worker.js @ONLY)
  return()
endif()

set(QUOBEX_WEB_TEST_DIR ${CMAKE_BINARY_DIR}/web-test CACHE PATH "Where the test page goes")

# One thread, memory that grows as needed, no file system (scores live in the browser's
# storage, resources in the program), and the runtime kept after main for the frame callback.
# The game allocates what it needs at start-up, so the small allocator serves as well as the
# default one and keeps the download smaller. The runtime's JavaScript leaves out what
# the page never uses: the fallback for browsers without TextDecoder, errno from JavaScript
# (no file system), the deferred calls of Emscripten's own full-screen requests (the page
# makes its own), and every Module setting but the two index.html gives.
set(quobex_web_link_options -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0
    -sEXIT_RUNTIME=0 -sMINIFY_HTML=0 -sMALLOC=emmalloc -sTEXTDECODER=2 -sSUPPORT_ERRNO=0
    -sHTML5_SUPPORT_DEFERRING_USER_SENSITIVE_REQUESTS=0
    -sINCOMING_MODULE_JS_API=[instantiateWasm,printErr])
set_target_properties(quobex2 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set_target_properties(quobex2_test PROPERTIES OUTPUT_NAME quobex2
                      RUNTIME_OUTPUT_DIRECTORY ${QUOBEX_WEB_TEST_DIR})
# The page's icons, made once for both pages.
find_program(QUOBEX_PYTHON3 python3 NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(quobex_icon_dir ${CMAKE_BINARY_DIR}/page-icons)
set(quobex_icon_files "")
foreach(icon ${quobex_page_icons})
  list(APPEND quobex_icon_files ${quobex_icon_dir}/${icon})
endforeach()
add_custom_command(OUTPUT ${quobex_icon_files}
  COMMAND ${QUOBEX_PYTHON3} ${CMAKE_SOURCE_DIR}/cmake/WebIcons.py
          ${CMAKE_SOURCE_DIR}/resources/icon.png ${quobex_icon_dir}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/icon.png ${CMAKE_SOURCE_DIR}/cmake/WebIcons.py
          ${CMAKE_SOURCE_DIR}/cmake/SmallPng.py
  COMMENT "Making the page's icons" VERBATIM)

set(quobex_page_sources "")
foreach(template ${quobex_page_templates})
  list(APPEND quobex_page_sources ${CMAKE_SOURCE_DIR}/platform/web/${template})
endforeach()
set(quobex_web_pages "")
foreach(target quobex2 quobex2_test)
  target_link_options(${target} PRIVATE ${quobex_web_link_options})
  get_target_property(directory ${target} RUNTIME_OUTPUT_DIRECTORY)
  set(outputs "")
  foreach(file ${quobex_page_templates} ${quobex_page_icons})
    list(APPEND outputs ${directory}/${file})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -DDIR=${directory} -DSOURCE=${CMAKE_SOURCE_DIR}/platform/web
            -DICONS=${quobex_icon_dir} -P ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
    DEPENDS ${target} ${quobex_page_sources} ${quobex_icon_files}
            ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
    VERBATIM)
  list(APPEND quobex_web_pages ${outputs})
endforeach()
add_custom_target(web_page ALL DEPENDS ${quobex_web_pages})

set(quobex_web_zip ${CMAKE_BINARY_DIR}/quobex2-${PROJECT_VERSION}-web.zip)
add_custom_command(OUTPUT ${quobex_web_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${quobex_web_zip} --format=zip quobex2.js quobex2.wasm
          ${quobex_page_templates} ${quobex_page_icons}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  # index.html is written again whenever the program or any other file of the page changes.
  DEPENDS ${CMAKE_BINARY_DIR}/index.html quobex2
  VERBATIM)
add_custom_target(web_zip ALL DEPENDS ${quobex_web_zip})
