# What `cmake --install` puts where, in the GNU directories below the prefix:
#   bin/                      Arvenhold, arvenhold-patch, arvenhold-publish
#   share/applications/       the desktop entry
#   share/icons/hicolor/      the application icon at every size the skin painter draws
#   share/metainfo/           the AppStream metainfo
#   share/man/man1/           the three manuals (cmake/Manuals.cmake)
#   share/doc/arvenhold/      the sample nginx configuration, the README and the screenshot
# The skin's pictures are compiled into the launcher as Qt resources, so the
# installed launcher needs no picture files beside it.
include(GNUInstallDirs)

# The desktop's name for the launcher: desktop entry, icon and metainfo share it.
set(ARVENHOLD_APP_ID "org.arvenhold.Arvenhold")
set(ARVENHOLD_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/arvenhold")
set(ARVENHOLD_SCREENSHOT_URL "https://${ARVENHOLD_WEB_HOST}/arvenhold/screenshot.png" CACHE STRING
    "Where the software centre fetches the launcher's screenshot (publish docs/screenshot.png there)")
set(ARVENHOLD_HOMEPAGE_URL "https://${ARVENHOLD_WEB_HOST}/" CACHE STRING "The service's home page, shown by software centres")
# The day of the first configure (or of SOURCE_DATE_EPOCH, for reproducible builds).
string(TIMESTAMP _today "%Y-%m-%d" UTC)
set(ARVENHOLD_RELEASE_DATE "${_today}" CACHE STRING "Release date of this launcher version (YYYY-MM-DD), for the metainfo")

set(_linux ${PROJECT_SOURCE_DIR}/deploy/linux)
set(ARVENHOLD_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/deploy/${ARVENHOLD_APP_ID}.desktop)
set(ARVENHOLD_METAINFO ${CMAKE_BINARY_DIR}/deploy/${ARVENHOLD_APP_ID}.metainfo.xml)
configure_file(${_linux}/arvenhold.desktop.in ${ARVENHOLD_DESKTOP_ENTRY} @ONLY)
configure_file(${_linux}/arvenhold.metainfo.xml.in ${ARVENHOLD_METAINFO} @ONLY)

install(TARGETS arvenhold-patch arvenhold-publish RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/deploy/nginx-arvenhold.conf ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/docs/screenshot.png
        DESTINATION ${ARVENHOLD_DOC_DIR})

if(TARGET Arvenhold)
  install(TARGETS Arvenhold RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ARVENHOLD_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ARVENHOLD_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The painter writes icon-<size>.png; the theme wants <size>x<size>/apps/<id>.png.
  file(GLOB _icons ${_linux}/icons/icon-*.png)
  foreach(_icon IN LISTS _icons)
    string(REGEX REPLACE ".*/icon-([0-9]+)\\.png$" "\\1" _size "${_icon}")
    install(FILES ${_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
            RENAME ${ARVENHOLD_APP_ID}.png)
  endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Manuals.cmake)
