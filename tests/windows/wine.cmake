# Running tests of the Windows cross build under Wine (label "windows"), in one prefix of their
# own that windows/ makes once (fixture "wine_prefix") and whose server it stops at the end.
# Included by tests/ before its folders, each of which adds its portable tests with
# ventarol_wine_test.
set(wine_prefix ${PROJECT_BINARY_DIR}/tests/windows/wineprefix)
set(wine_environment WINEPREFIX=${wine_prefix} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)

# A test executable run under Wine (the cross-compiling emulator), headless, in the prefix.
# ARGS are passed to the test program.
function(ventarol_wine_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;ARGS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE VENTAROL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  ventarol_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES
    LABELS windows TIMEOUT ${ARG_TIMEOUT}
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "${wine_environment}"
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")
endfunction()
