# Parts of the program built as modules of their own: shared objects with one entry point that
# the program loads when their feature is first used (platform/system/modules.cpp), so that a
# run maps only the libraries of what it uses. They lie beside the companion utilities, in
# KELMAR_UTILITIES_DIRECTORY of the build and libexec/kelmar/ of the install, where the program
# finds them as it finds the utilities it brings.

# kelmar_module(NAME SOURCES... LIBS...): NAME.so, whose only exported symbol is its entry
# point; what it needs from the libraries it links stays inside it.
function(kelmar_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target kelmar_${name}_module)
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${KELMAR_UTILITIES_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # clang's sanitizer runtime lies in the program that loads the module, not in the module.
  if(NOT KELMAR_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  kelmar_warnings(${target})
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kelmar
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()
