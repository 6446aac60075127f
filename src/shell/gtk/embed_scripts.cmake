# Writes OUTPUT, a header with each file of SCRIPTS (a ;-list of NAME=PATH) as a NUL-terminated
# char array in namespace ventarol::shell::gtk::NAMESPACE (default: scripts), so the scripts
# stay .js files in the source tree.
if(NOT NAMESPACE)
  set(NAMESPACE scripts)
endif()
set(text "#pragma once\n\n// Generated from the shell's files at build time.\n\nnamespace ventarol::shell::gtk::${NAMESPACE} {\n\n")
foreach(entry IN LISTS SCRIPTS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(name "${CMAKE_MATCH_1}")
  file(READ "${CMAKE_MATCH_2}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "inline constexpr char ${name}[] = {${bytes}'\\0'};\n\n")
endforeach()
string(APPEND text "}  // namespace ventarol::shell::gtk::${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
