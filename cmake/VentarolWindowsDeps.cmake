# Libraries of the Windows cross build. nlohmann-json is Debian's header-only copy; libcurl,
# libsodium and brotli are static mingw-w64 builds of Debian's source packages made by
# scripts/windows-deps into a cached prefix (linked at build/windows-deps). They get the target
# names pkg-config gives the Linux build, so each folder's CMakeLists.txt serves both builds.

# nlohmann-json through a folder of its own, so that the cross compiler sees none of the host's
# other headers.
find_path(NLOHMANN_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(json_include ${PROJECT_BINARY_DIR}/windows-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${NLOHMANN_JSON_HEADERS}/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)

set(VENTAROL_WINDOWS_DEPS "${PROJECT_SOURCE_DIR}/build/windows-deps" CACHE PATH
    "Prefix with the mingw-w64 builds of libcurl, libsodium and brotli (made by scripts/windows-deps)")
if(NOT EXISTS ${VENTAROL_WINDOWS_DEPS}/.complete)
  message(FATAL_ERROR "No Windows libraries at ${VENTAROL_WINDOWS_DEPS}: run scripts/windows-deps "
                      "(scripts/test does)")
endif()

function(ventarol_windows_dep name)
  cmake_parse_arguments(ARG "" "" "LIBS;SYSTEM_LIBS;DEFINES" ${ARGN})
  set(paths)
  foreach(lib IN LISTS ARG_LIBS)
    set(path ${VENTAROL_WINDOWS_DEPS}/lib/lib${lib}.a)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${path} is missing; run scripts/windows-deps again")
    endif()
    list(APPEND paths ${path})
  endforeach()
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_include_directories(PkgConfig::${name} SYSTEM INTERFACE ${VENTAROL_WINDOWS_DEPS}/include)
  target_link_libraries(PkgConfig::${name} INTERFACE ${paths} ${ARG_SYSTEM_LIBS})
  target_compile_definitions(PkgConfig::${name} INTERFACE ${ARG_DEFINES})
endfunction()

# libcurl on Schannel with the system's IDN: sockets, certificates, SSPI, hashing, IDN.
ventarol_windows_dep(CURL LIBS curl SYSTEM_LIBS ws2_32 crypt32 secur32 bcrypt normaliz advapi32
  DEFINES CURL_STATICLIB)
ventarol_windows_dep(SODIUM LIBS sodium SYSTEM_LIBS advapi32 DEFINES SODIUM_STATIC)
ventarol_windows_dep(BROTLIDEC LIBS brotlidec brotlicommon)
