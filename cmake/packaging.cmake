# Installation and packages. On Linux: the tool in bin/; its README for the
# operator, copyright and changelog, its manual pages in English and French, and
# its lintian overrides in share/; `cpack -G DEB` makes the Debian package from a built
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
    # A stripped install (the Debian package, `cmake --install --strip`) also
    # drops the compiler's identification and notes, as Debian's packages do.
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/visor\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()

  # The release's date, from its entry at the top of the changelog, which must
  # be this version's: the manual pages carry it.
  file(STRINGS ${PROJECT_SOURCE_DIR}/doc/changelog changelog_lines)
  list(GET changelog_lines 0 changelog_top)
  if(NOT changelog_top MATCHES "^visor \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "doc/changelog starts with '${changelog_top}', not with an entry for ${PROJECT_VERSION}")
  endif()
  list(FILTER changelog_lines INCLUDE REGEX "^ -- .*>  ")
  list(GET changelog_lines 0 changelog_signature)
  if(NOT changelog_signature MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "doc/changelog: no date in '${changelog_signature}'")
  endif()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
  string(LENGTH "${CMAKE_MATCH_1}" day_length)
  set(day ${CMAKE_MATCH_1})
  if(day_length EQUAL 1)
    set(day 0${day})
  endif()
  if(month LESS 10)
    set(month 0${month})
  endif()
  set(VISOR_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})

  # The documents, compressed as Debian wants them: the manual pages in English
  # and in French, and the changelog. The operator's README stays plain text.
  set(doc_dir ${PROJECT_BINARY_DIR}/doc)
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/visor.1 ${doc_dir}/man/man1/visor.1 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/doc/man/visor.fr.1 ${doc_dir}/man/fr/man1/visor.1 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/doc/README-linux.txt ${doc_dir}/README @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/doc/changelog ${doc_dir}/changelog COPYONLY)
  find_program(VISOR_GZIP gzip REQUIRED)
  set(compressed)
  foreach(document man/man1/visor.1 man/fr/man1/visor.1 changelog)
    # gzip -n: no name or time stamp, so that the same page makes the same bytes.
    add_custom_command(OUTPUT ${doc_dir}/${document}.gz
                       COMMAND ${VISOR_GZIP} -9nkf ${doc_dir}/${document}
                       DEPENDS ${doc_dir}/${document}
                       VERBATIM)
    list(APPEND compressed ${doc_dir}/${document}.gz)
  endforeach()
  add_custom_target(visor_documents ALL DEPENDS ${compressed})

  set(package_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/visor)
  install(FILES ${doc_dir}/README ${PROJECT_SOURCE_DIR}/doc/copyright ${doc_dir}/changelog.gz
          DESTINATION ${package_doc_dir})
  install(FILES ${doc_dir}/man/man1/visor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${doc_dir}/man/fr/man1/visor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/fr/man1)
  # The messages in French, where gettext looks beside the program's folder.
  install(FILES ${VISOR_CATALOGUE_FOLDER}/fr/LC_MESSAGES/visor.mo
          DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/fr/LC_MESSAGES)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME visor)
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
