# Installation and packages. On Linux: the tool in bin/, its README and its
# manual page in share/; `cpack -G DEB` makes the Debian package from a built
# tree. On Windows: visor.exe and a README in French and English side by side;
# `cpack` makes visor-<version>-win64.zip.
include(GNUInstallDirs)

if(WIN32)
  if(TARGET visor)
    install(TARGETS visor RUNTIME DESTINATION .)
  endif()
  # With the version, and with Windows line ends for Notepad of old.
  configure_file(${PROJECT_SOURCE_DIR}/doc/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  if(TARGET visor)
    install(TARGETS visor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/visor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME visor)
set(CPACK_PACKAGE_VENDOR "Visor G-code tool developers")
set(CPACK_PACKAGE_CONTACT "Visor G-code tool developers <visor@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "G-code writer for a visor printed on a filament 3D printer")
set(CPACK_PACKAGE_DESCRIPTION "\
An interactive console tool that writes a ready-to-print G-code file for\n\
one fixed 3D-printed object, a visor with holes. On one French-language\n\
screen the operator types the bed calibration height, the hot-end\n\
temperature and the print speed; the tool then writes zadudo0.g in the\n\
current directory, showing each line and a progress bar, and ends with\n\
the filament used and the least print time.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The library packages the tool needs, found by dpkg-shlibdeps (from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stops the packaging when the tools that find those libraries are missing.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "visor-${PROJECT_VERSION}-win64")
elseif(UNIX)
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)
