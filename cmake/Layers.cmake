# The module layering, enforced by the compiler: the code of each module folder sees, as
# its include root, a view (build/layers/<module>/) holding only the folders cmake/layers.txt
# allows it, so an include of a module above or beside it does not compile. The view of
# platform/ is its interface alone (platform/*.h), except for
# platform/ itself. Tests, benchmarks and tools use the whole source tree as their root.

file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt quobex_layer_lines REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/layers.txt)

# The platform headers other modules may include.
file(GLOB quobex_platform_interface RELATIVE ${CMAKE_SOURCE_DIR}/platform CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/platform/*.h)

# Makes the view of every module and gives it to the libraries and programs defined in
# the module's folder (a test program there adds the whole tree itself); call once every
# module folder is added.
function(quobex_enforce_layers)
  foreach(line ${quobex_layer_lines})
    string(REGEX MATCHALL "[^ \t]+" allowed "${line}")
    list(POP_FRONT allowed module)
    set(view ${CMAKE_BINARY_DIR}/layers/${module})
    file(REMOVE_RECURSE ${view})
    file(MAKE_DIRECTORY ${view})
    foreach(folder ${allowed})
      if(folder STREQUAL "platform" AND NOT module STREQUAL "platform")
        file(MAKE_DIRECTORY ${view}/platform)
        foreach(header ${quobex_platform_interface})
          file(CREATE_LINK ${CMAKE_SOURCE_DIR}/platform/${header} ${view}/platform/${header} SYMBOLIC)
        endforeach()
      else()
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
      endif()
    endforeach()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${module} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
        target_include_directories(${target} PRIVATE ${view})
      endif()
    endforeach()
  endforeach()
endfunction()
