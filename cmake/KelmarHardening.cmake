# Debian's hardening of the binaries, for the build the package is made from: the compiler and
# linker flags of dpkg-buildflags with every hardening feature (stack protector, fortified
# functions, format checks, full RELRO with BIND_NOW), asked from the tool at configure time so
# that they follow Debian's policy. Its file prefix map is the source tree's, so that the
# binaries do not name the folder they were built in. Without dpkg-buildflags, the flags it
# gives on Debian 12.
option(KELMAR_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" OFF)

if(KELMAR_HARDENING)
  find_program(KELMAR_DPKG_BUILDFLAGS dpkg-buildflags)
  if(KELMAR_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
          ${KELMAR_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE kelmar_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  else()
    set(kelmar_CPPFLAGS "-Wdate-time -D_FORTIFY_SOURCE=2")
    set(kelmar_CXXFLAGS "-g -O2 -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. "
      "-fstack-protector-strong -Wformat -Werror=format-security")
    string(JOIN "" kelmar_CXXFLAGS ${kelmar_CXXFLAGS})
    set(kelmar_LDFLAGS "-Wl,-z,relro -Wl,-z,now")
  endif()
  string(APPEND CMAKE_CXX_FLAGS " ${kelmar_CPPFLAGS} ${kelmar_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${kelmar_LDFLAGS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${kelmar_LDFLAGS}")
  # The program's modules (cmake/KelmarModules.cmake).
  string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${kelmar_LDFLAGS}")
endif()
