# Shared build settings and helpers for the programs, tools and tests.

add_library(trevanic_warnings INTERFACE)
target_compile_options(trevanic_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
# GCC 12 reports a -Wrestrict overlap inside the inlined std::string
# operator+ ("T" + std::string(code)) when optimising, where none can be
# (GCC bug 105651, mended in GCC 13): the check is left out for GCC 12 alone.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(trevanic_warnings INTERFACE -Wno-restrict)
endif()
if(TREVANIC_WERROR)
  target_compile_options(trevanic_warnings INTERFACE -Werror)
endif()
if(TREVANIC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# trevanic_program(NAME source...): one of the seven programs, placed in the
# common program folder of the build and installed into the programs' own
# folder (libexec/trevanic), off the PATH.
function(trevanic_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE trevanic_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TREVANIC_PROGRAM_DIR})
  install(TARGETS ${name} RUNTIME DESTINATION ${TREVANIC_INSTALL_PROGRAM_DIR})
endfunction()

# trevanic_command(NAME source...): a command the user types (the launcher),
# beside the programs in the build and in bin/ when installed.
function(trevanic_command name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE trevanic_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TREVANIC_PROGRAM_DIR})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# trevanic_test(NAME source...): a GoogleTest binary, registered with CTest.
function(trevanic_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE trevanic_warnings GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}." PROPERTIES TIMEOUT 300 ENVIRONMENT "TREVANIC_PROGRAM_DIR=${TREVANIC_PROGRAM_DIR};TREVANIC_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
