# Read by cpack (CPACK_PROJECT_CONFIG_FILE) before it makes the package: the
# package's Depends from the program and its window module as built, by
# dpkg-shlibdeps, the way CPack's SHLIBDEPS would find them.  The build
# writes package_settings.cmake, which names the files and includes this.

# The icon and the manual page are drawn by the build, so a build of the
# program alone leaves them out: say so, rather than fail in the install.
foreach(file IN LISTS korvela_package_binaries korvela_package_built)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "korvela: ${file} is not built yet. Build the whole tree first "
      "(cmake --build BUILD, without --target), or make the package with ./run.sh --deb.")
  endif()
endforeach()

find_program(korvela_shlibdeps dpkg-shlibdeps)
if(NOT korvela_shlibdeps)
  message(FATAL_ERROR "korvela: dpkg-shlibdeps (package dpkg-dev) is needed to make the package.")
endif()
# dpkg-shlibdeps wants a source package's debian/control; an empty one does.
set(work "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND "${korvela_shlibdeps}" -O ${korvela_package_binaries}
  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT said MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "korvela: dpkg-shlibdeps failed (${status}): ${errors}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
