# Helpers that define the project's targets: warnings, libraries of src/, tests.

# Warnings for our own targets; -Werror when VENTAROL_WERROR is on (CI).
function(ventarol_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(VENTAROL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library target of src/, defined in the folder of its sources: ventarol_<name>, alias
# ventarol::<name>. DEPS are public (their headers appear in this library's), PRIVATE_DEPS not.
function(ventarol_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(ventarol_${name} STATIC ${ARG_SOURCES})
  add_library(ventarol::${name} ALIAS ventarol_${name})
  target_include_directories(ventarol_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(ventarol_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ventarol_warnings(ventarol_${name})
endfunction()

# A GoogleTest executable registered with CTest under a label.
function(ventarol_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABEL" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  ventarol_warnings(${name})
  target_compile_definitions(${name} PRIVATE VENTAROL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# ventarol_embed(TARGET HEADER NAMESPACE SYMBOL=FILE DEPENDS ... COMMENT text): the bytes of FILE
# as SYMBOL, a std::array of NAMESPACE in the header HEADER, made at build time under the current
# folder's generated/ and added to TARGET with that folder on its include path.
function(ventarol_embed target header namespace symbol_file)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "COMMENT" "DEPENDS")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_custom_command(
    OUTPUT ${generated}/${header}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/embed_bytes.py ${generated}/${header}
            ${namespace} ${symbol_file}
    DEPENDS ${arg_DEPENDS} ${PROJECT_SOURCE_DIR}/tools/embed_bytes.py
    COMMENT "${arg_COMMENT}")
  target_sources(${target} PRIVATE ${generated}/${header})
  target_include_directories(${target} PRIVATE ${generated})
endfunction()
