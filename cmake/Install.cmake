# What `cmake --install` puts where, in the GNU directories below the prefix:
#   bin/                        Arvenhold, arvenhold-patch, arvenhold-publish,
#                               arvenhold-upload (deploy/)
#   share/applications/         the desktop entry
#   share/icons/hicolor/        the application icon at every size the skin painter draws
#   share/metainfo/             the AppStream metainfo
#   share/man/man1/             the programs' manuals, gzip-compressed (cmake/Manuals.cmake)
#   share/doc/arvenhold/        the launcher's copyright file
#   share/doc/arvenhold-tools/  the tools' copyright file, the sample nginx
#                               configuration, the README, the operator's
#                               quick start and the screenshot
# Two install components, one Debian package each (cmake/Packaging.cmake):
# "launcher" holds the window and what the desktop needs; "tools" holds the
# headless programs, so a publishing host installs them without Qt.
# The skin's pictures are compiled into the launcher as Qt resources, so the
# installed launcher needs no picture files beside it.
include(GNUInstallDirs)

# The desktop's name for the launcher: desktop entry, icon and metainfo share it.
set(ARVENHOLD_APP_ID "org.arvenhold.Arvenhold")
set(ARVENHOLD_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/arvenhold")
set(ARVENHOLD_TOOLS_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/arvenhold-tools")
set(ARVENHOLD_SCREENSHOT_URL "https://${ARVENHOLD_WEB_HOST}/arvenhold/screenshot.png" CACHE STRING
    "Where the software centre fetches the launcher's screenshot (publish docs/screenshot.png there)")
# The home page defaults to the web host's root, but never to a loopback or
# unnamed address (the default web host is a developer's): then it stays
# empty and neither the metainfo nor the package names one.
if(ARVENHOLD_WEB_HOST MATCHES "^(127\\.|localhost|\\[::1\\]|[0-9.]+(:|$))")
  set(_homepage "")
else()
  set(_homepage "https://${ARVENHOLD_WEB_HOST}/")
endif()
set(ARVENHOLD_HOMEPAGE_URL "${_homepage}" CACHE STRING "The service's home page, shown by software centres (empty: none)")
if(ARVENHOLD_HOMEPAGE_URL MATCHES "^[a-z]+://(127\\.|localhost|\\[::1\\])")
  message(STATUS "ARVENHOLD_HOMEPAGE_URL ${ARVENHOLD_HOMEPAGE_URL} is a loopback address: no home page")
  set(ARVENHOLD_HOMEPAGE_URL "" CACHE STRING "The service's home page, shown by software centres (empty: none)" FORCE)
endif()
# What the metainfo and the package's copyright file say of the licence: an
# SPDX expression, or LicenseRef-proprietary while the service grants none.
set(ARVENHOLD_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX licence expression of the launcher and its tools")
set(ARVENHOLD_LICENSE_NOTE "All rights reserved. No licence is granted beyond the terms under which the game service distributes this software."
    CACHE STRING "The licence's text or a pointer to it, for the package's copyright file")
set(ARVENHOLD_COPYRIGHT "the Arvenhold developers" CACHE STRING "The copyright holder named in the package's copyright file")
if(ARVENHOLD_HOMEPAGE_URL STREQUAL "")
  set(ARVENHOLD_METAINFO_HOMEPAGE "")
else()
  set(ARVENHOLD_METAINFO_HOMEPAGE "<url type=\"homepage\">${ARVENHOLD_HOMEPAGE_URL}</url>")
endif()
# The day of the first configure (or of SOURCE_DATE_EPOCH, for reproducible builds).
string(TIMESTAMP _today "%Y-%m-%d" UTC)
set(ARVENHOLD_RELEASE_DATE "${_today}" CACHE STRING "Release date of this launcher version (YYYY-MM-DD), for the metainfo")

set(_linux ${PROJECT_SOURCE_DIR}/deploy/linux)
set(ARVENHOLD_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/deploy/${ARVENHOLD_APP_ID}.desktop)
set(ARVENHOLD_METAINFO ${CMAKE_BINARY_DIR}/deploy/${ARVENHOLD_APP_ID}.metainfo.xml)
configure_file(${_linux}/arvenhold.desktop.in ${ARVENHOLD_DESKTOP_ENTRY} @ONLY)
configure_file(${_linux}/arvenhold.metainfo.xml.in ${ARVENHOLD_METAINFO} @ONLY)

install(TARGETS arvenhold-patch arvenhold-publish RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/deploy/arvenhold-upload DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/deploy/nginx-arvenhold.conf ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/docs/OPERATOR-QUICKSTART.md ${PROJECT_SOURCE_DIR}/docs/screenshot.png
        DESTINATION ${ARVENHOLD_TOOLS_DOC_DIR} COMPONENT tools)

if(TARGET Arvenhold)
  install(TARGETS Arvenhold RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT launcher)
  install(FILES ${ARVENHOLD_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT launcher)
  install(FILES ${ARVENHOLD_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT launcher)
  # The painter writes icon-<size>.png; the theme wants <size>x<size>/apps/<id>.png.
  file(GLOB _icons ${_linux}/icons/icon-*.png)
  foreach(_icon IN LISTS _icons)
    string(REGEX REPLACE ".*/icon-([0-9]+)\\.png$" "\\1" _size "${_icon}")
    install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
            RENAME ${ARVENHOLD_APP_ID}.png COMPONENT launcher)
  endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Manuals.cmake)
