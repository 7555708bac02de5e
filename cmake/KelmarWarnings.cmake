# Warnings for every target of the project; KELMAR_WERROR makes them errors.
# -Wnull-dereference and -Wrestrict stay off: with optimisation GCC 12 raises them inside its
# own standard library headers (std::string, std::streambuf) where nothing is wrong.
function(kelmar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(KELMAR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
