# What `cmake --install` puts under the prefix, and the Debian package made of it by
# `cpack -G DEB`. The program finds its help file and utilities from its own folder, by the
# relative paths of this layout (platform/system/brought_files.cpp); the modules install
# themselves beside the utilities (cmake/KelmarModules.cmake).

install(TARGETS kelmar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES demo/kelmar.doc DESTINATION ${CMAKE_INSTALL_DATADIR}/kelmar)
install(FILES demo/kelmar.idx DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES desktop/kelmar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The index's MIME type, as a shared-mime-info package file (its trigger updates the database).
install(FILES desktop/kelmar-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME kelmar.xml)
install(FILES desktop/org.kelmar.kelmar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES desktop/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Bash's completion where bash-completion looks for it, below the prefix of the install.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(KELMAR_BASH_COMPLETIONS bash-completion completionsdir)
  pkg_get_variable(KELMAR_BASH_COMPLETION_PREFIX bash-completion prefix)
endif()
if(KELMAR_BASH_COMPLETIONS AND KELMAR_BASH_COMPLETION_PREFIX)
  file(RELATIVE_PATH KELMAR_BASH_COMPLETIONS ${KELMAR_BASH_COMPLETION_PREFIX}
    ${KELMAR_BASH_COMPLETIONS})
else()
  set(KELMAR_BASH_COMPLETIONS ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
install(FILES desktop/bash-completion/kelmar DESTINATION ${KELMAR_BASH_COMPLETIONS})
# Fish's and zsh's, where each looks for the completions that packages bring.
install(FILES desktop/fish/kelmar.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES desktop/zsh/_kelmar DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES desktop/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME kelmar)

# Debian wants its documentation compressed, reproducibly (no name, no time in the header).
find_program(KELMAR_GZIP gzip REQUIRED)
set(compressed ${CMAKE_BINARY_DIR}/compressed)
add_custom_command(OUTPUT ${compressed}/kelmar.1.gz ${compressed}/changelog.Debian.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
  COMMAND ${KELMAR_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/desktop/kelmar.1 > ${compressed}/kelmar.1.gz
  COMMAND ${KELMAR_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/desktop/changelog.Debian
    > ${compressed}/changelog.Debian.gz
  DEPENDS desktop/kelmar.1 desktop/changelog.Debian
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(kelmar_compressed_docs ALL DEPENDS ${compressed}/kelmar.1.gz
  ${compressed}/changelog.Debian.gz)
install(FILES ${compressed}/kelmar.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${compressed}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A stripped install (the package's) strips as Debian does: the compiler's notes as well, which
# tell nothing at run time.
install(CODE "set(kelmar_objcopy \"${CMAKE_OBJCOPY}\")
  set(kelmar_binaries ${CMAKE_INSTALL_BINDIR}/kelmar ${CMAKE_INSTALL_LIBEXECDIR}/kelmar/*.exe
    ${CMAKE_INSTALL_LIBEXECDIR}/kelmar/*.so)")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(pattern IN LISTS kelmar_binaries)
      file(GLOB binaries "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${pattern}")
      foreach(binary IN LISTS binaries)
        execute_process(COMMAND ${kelmar_objcopy} --remove-section=.comment
          --remove-section=.note ${binary} COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endforeach()
  endif()
]])

# Two packages of one commit are the same bytes: the times of their files are those of
# SOURCE_DATE_EPOCH, unless it is set the last commit's time (the changelog's without git).
find_program(KELMAR_GIT git)
configure_file(cmake/KelmarPackageTime.cmake.in ${CMAKE_BINARY_DIR}/KelmarPackageTime.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/KelmarPackageTime.cmake)

set(CPACK_PACKAGE_NAME kelmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelmar developers")
set(CPACK_PACKAGE_CONTACT "Kelmar developers <kelmar@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The font of the PDF printouts, found through fontconfig when the program runs, the window's
# library, which is loaded only when a window opens, and GLib, loaded for the recent files:
# neither is seen among the linked ones.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-dejavu-core, libsdl2-2.0-0 (>= 2.0.18), libglib2.0-0 (>= 2.66)")
# The print service that the default queue and cups: targets print to; lp for |lp targets.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups, cups-client")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "index of where your recipes are printed")
set(CPACK_PACKAGE_DESCRIPTION
  "Kelmar keeps an index of where your recipes are printed: for every recipe
its name, its category, its source and the page. Records are typed in,
changed, found, sorted, viewed as a list or as cards, printed, and kept in a
plain index file. It runs in a 640 x 480 16-colour picture with a menu bar.")
set(CPACK_GENERATOR DEB)
include(CPack)
