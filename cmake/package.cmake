# The Debian package: `cpack -G DEB` in the build folder (or
# `cpack --config build/CPackConfig.cmake`) makes
# trevanic_<version>_<arch>.deb from what `cmake --install` puts under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevanic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}, in a terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "One complete practice test, Test Two, in four 30-minute sections, taken timed (Testing Mode) or "
  "tutored (Learning Mode), with a score analysis. Start it with `trevanic`.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "TREVANIC developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The run-time dependencies are read from the programs' own libraries
# (ncursesw's libtinfo6, libasound2 ...) by dpkg-shlibdeps, with the
# versions they need; without it (no dpkg-dev), the names of Debian 12.
find_program(TREVANIC_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TREVANIC_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libtinfo6")
  if(TREVANIC_ALSA)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libasound2")
  endif()
endif()

include(CPack)
