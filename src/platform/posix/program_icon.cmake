# The program's icon for the POSIX icon source: the 32 px icon's pixels, decoded at build time
# into colour and mask bitmaps compiled into the program.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(program_icon_header ${PROJECT_BINARY_DIR}/generated/platform/program_icon_pixels.hpp)
add_custom_command(
  OUTPUT ${program_icon_header}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/embed_icon.py
          ${PROJECT_SOURCE_DIR}/icons/32x32.png ${program_icon_header}
  DEPENDS ${PROJECT_SOURCE_DIR}/icons/32x32.png ${PROJECT_SOURCE_DIR}/tools/embed_icon.py
          ${PROJECT_SOURCE_DIR}/tools/embed_bytes.py
  COMMENT "Embedding the program icon")
target_sources(ventarol_platform PRIVATE ${program_icon_header})
target_include_directories(ventarol_platform PRIVATE ${PROJECT_BINARY_DIR}/generated)
