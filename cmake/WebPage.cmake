# The game as a web page (Emscripten, see tools/build-web): quobex2.js and quobex2.wasm
# beside index.html in the build directory, and the three in quobex2-<version>-web.zip. The
# test page (quobex2_test: the same game with the test hooks of platform/web/test_hooks.cpp)
# goes into QUOBEX_WEB_TEST_DIR, never into the published files.
# Run as a script (cmake -DWASM=... -DTEMPLATE=... -DOUTPUT=... -P WebPage.cmake) it writes
# the page from its template with the program's size, for the page's progress bar.
if(CMAKE_SCRIPT_MODE_FILE)
  file(SIZE ${WASM} WASM_BYTES)
  configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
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
set(quobex_web_pages "")
foreach(target quobex2 quobex2_test)
  target_link_options(${target} PRIVATE ${quobex_web_link_options})
  get_target_property(directory ${target} RUNTIME_OUTPUT_DIRECTORY)
  add_custom_command(OUTPUT ${directory}/index.html
    COMMAND ${CMAKE_COMMAND} -DWASM=${directory}/quobex2.wasm
            -DTEMPLATE=${CMAKE_SOURCE_DIR}/platform/web/index.html
            -DOUTPUT=${directory}/index.html -P ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
       DEPENDS ${target} ${CMAKE_SOURCE_DIR}/platform/web/index.html
    VERBATIM)
  list(APPEND quobex_web_pages ${directory}/index.html)
endforeach()
add_custom_target(web_page ALL DEPENDS ${quobex_web_pages})

set(quobex_web_zip ${CMAKE_BINARY_DIR}/quobex2-${PROJECT_VERSION}-web.zip)
add_custom_command(OUTPUT ${quobex_web_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${quobex_web_zip} --format=zip index.html quobex2.js
          quobex2.wasm
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  # The program too: the page stays the same when a new program has the old one's size.
  DEPENDS ${CMAKE_BINARY_DIR}/index.html quobex2
  VERBATIM)
add_custom_target(web_zip ALL DEPENDS ${quobex_web_zip})
