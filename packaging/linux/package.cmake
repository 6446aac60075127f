# The Debian package: the program, its desktop entry, icons, AppStream metainfo and the package
# documents, installed under /usr as the component "desktop", and CPack's DEB generator
# configured for it (`scripts/package`). Its dependencies are computed from the binary.
find_program(GZIP_TOOL gzip REQUIRED)

# Installs the program (TARGET, or the file PROGRAM as bin/ventarol) with the files that belong
# with it into `component`, for a package of `version`. Every component but the product's
# ("desktop") is left out of a plain install. Callable from any folder of the project.
function(ventarol_deb_contents component version)
  cmake_parse_arguments(ARG "" "TARGET;PROGRAM" "" ${ARGN})
  include(GNUInstallDirs)
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(VENTAROL_PACKAGE_VERSION ${version})
  # The release date of the metainfo and the changelog: the day of configuring, or the one of
  # SOURCE_DATE_EPOCH for a reproducible package.
  string(TIMESTAMP VENTAROL_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP VENTAROL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(data ${CMAKE_CURRENT_BINARY_DIR}/deb-${component})
  set(exclude "")
  if(NOT component STREQUAL "desktop")
    set(exclude EXCLUDE_FROM_ALL)
  endif()

  if(ARG_TARGET)
    install(TARGETS ${ARG_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  else()
    install(PROGRAMS ${ARG_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ventarol
            COMPONENT ${component} ${exclude})
  endif()

  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/app.desktop.in
                 ${data}/${VENTAROL_IDENTIFIER}.desktop @ONLY)
  install(FILES ${data}/${VENTAROL_IDENTIFIER}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${component} ${exclude})
  foreach(size_file IN ITEMS "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
    string(REPLACE ":" ";" parts "${size_file}")
    list(GET parts 0 size)
    list(GET parts 1 file)
    install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
            RENAME ${VENTAROL_IDENTIFIER}.png COMPONENT ${component} ${exclude})
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/metainfo.xml.in
                 ${data}/${VENTAROL_IDENTIFIER}.metainfo.xml @ONLY)
  install(FILES ${data}/${VENTAROL_IDENTIFIER}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${component} ${exclude})

  # Debian's documents of a package: copyright, and the changelog compressed without a name or
  # time stamp.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog.in ${data}/changelog @ONLY)
  execute_process(COMMAND ${GZIP_TOOL} -9nkf ${data}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${data}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ventarol COMPONENT ${component} ${exclude})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/ventarol.1.in ${data}/ventarol.1 @ONLY)
  execute_process(COMMAND ${GZIP_TOOL} -9nkf ${data}/ventarol.1 COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${data}/ventarol.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${component} ${exclude})
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ventarol)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Ventarol)
set(CPACK_PACKAGE_CONTACT "Ventarol <desktop@ventarol.com.br>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop window for the Ventarol financial management application")
set(CPACK_PACKAGE_DESCRIPTION
    "Opens the Ventarol web application in a window of its own. Links to other sites\nopen in the default browser; updates arrive signed and are verified before they\nare installed through the system's package manager.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};desktop;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found by the shared-library scan except libcurl: the program does not link it but loads it with
# dlopen on its first request (src/http/curl_library.cpp), which the scan cannot see. The version
# is the oldest the client accepts (kLeastCurlVersion in src/http/curl_api.hpp).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0)")
# Spell-checking in Portuguese needs its dictionary; without it the engine falls back to English.
# The desktop's colour scheme is read from its settings portal; without one the GTK theme's holds.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-pt-br, xdg-desktop-portal")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${VENTAROL_SITE_HOST}/")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX "")
include(CPack)
