# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE).
#
# The Debian package names the library packages the tool needs in Depends,
# which dpkg-shlibdeps (package dpkg-dev) finds from the libraries the tool is
# linked with; cpack's DEB generator needs `file` for that. Without the one it
# fails, without the other it warns and makes a package with no dependencies,
# whose tool then cannot start on a machine without those libraries. So either
# missing stops the packaging here, naming the package to install.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool_and_package "file;file" "dpkg-shlibdeps;dpkg-dev")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    # Searched for as cpack and dpkg-shlibdeps run them: on the PATH.
    find_program(visor_found_${tool} ${tool} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    if(NOT visor_found_${tool})
      message(FATAL_ERROR "The Debian package needs ${tool} to find the libraries the tool "
                          "depends on: install the Debian package ${package} "
                          "(apt-get install --no-install-recommends ${package}).")
    endif()
  endforeach()
endif()
