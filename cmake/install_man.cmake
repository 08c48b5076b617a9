# Run by `cmake --install` (and cpack): installs the man page with the
# folders of this install's prefix in its FILES section. Given man_source,
# man_build, PROJECT_VERSION and the install folders datadir, mandir and
# programdir (relative to the prefix, or absolute).
foreach(dir datadir mandir programdir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(TREVANIC_MAN_DATA "${datadir}/trevanic")
set(TREVANIC_MAN_PROGRAMS "${programdir}")
# One file per prefix: installs to different prefixes may run at once.
string(MD5 prefix_key "${CMAKE_INSTALL_PREFIX}")
configure_file("${man_source}" "${man_build}/${prefix_key}/trevanic.1" @ONLY)
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${man_build}/${prefix_key}/trevanic.1")
