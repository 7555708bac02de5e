# The program's libraries do not see the repository root. Each exposes its own headers through
# an include root of its own in the build tree, holding links to those paths of the source tree
# alone, and a library finds the headers of what it links and nothing else: an include of
# platform/ from the program's code is not found. The platform layer, the program's start and
# the tests see the whole tree.

# kelmar_expose(<target> <PUBLIC|INTERFACE> <path>...): the paths of the source tree, a folder
# ("store") or a file ("app/settings.h"), that the target's sources and its users find.
function(kelmar_expose target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made anew at each configure, so that a path taken off the list is no longer found.
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "kelmar_expose(${target}): no ${path} in the source tree")
    endif()
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
