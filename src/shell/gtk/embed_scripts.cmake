# Writes OUTPUT, a header with each script of SCRIPTS (a ;-list of NAME=PATH) as a
# NUL-terminated char array, so the scripts stay .js files in the source tree.
set(text "#pragma once\n\n// Generated from the shell's scripts at build time.\n\nnamespace ventarol::shell::gtk::scripts {\n\n")
foreach(entry IN LISTS SCRIPTS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(name "${CMAKE_MATCH_1}")
  file(READ "${CMAKE_MATCH_2}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "inline constexpr char ${name}[] = {${bytes}'\\0'};\n\n")
endforeach()
string(APPEND text "}  // namespace ventarol::shell::gtk::scripts\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
