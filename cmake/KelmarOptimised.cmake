# A library on the path of every byte of a large index: optimised also in a debug build.
function(kelmar_optimised target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O2>)
endfunction()
