# The Debian packages, made from the install rules (cmake/Install.cmake) by
#   cpack -G DEB        (in the build folder)
# one per install component:
#   arvenhold_<version>-<revision>_<arch>.deb        the launcher window (Qt, Qt WebEngine)
#   arvenhold-tools_<version>-<revision>_<arch>.deb  arvenhold-publish and arvenhold-patch
# arvenhold-patch goes with the publisher, not with the launcher: it needs
# no window, so a headless player (a server room, a kiosk image) installs it
# without Qt WebEngine, and the operator checks a fresh publish with it on
# the publishing host; the launcher carries the same update engine built in
# and never calls it.
# Their dependencies are read from the shared libraries the programs link to
# (dpkg-shlibdeps). A distribution package should be configured with
# -DARVENHOLD_PACKAGED=ON: the launcher then leaves its replacement to apt
# (a launcher in /usr/bin skips its self-update for any player who cannot
# write there all the same) and the programs get the hardening flags
# (cmake/Hardening.cmake).
set(ARVENHOLD_PACKAGE_MAINTAINER "Arvenhold maintainers <maintainers@arvenhold.invalid>" CACHE STRING
    "The Maintainer field of the Debian package")
set(ARVENHOLD_PACKAGE_REVISION "1" CACHE STRING "The Debian revision of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME arvenhold)
set(CPACK_PACKAGE_VERSION "${ARVENHOLD_CURRENT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${ARVENHOLD_PACKAGE_REVISION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ARVENHOLD_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT ARVENHOLD_HOMEPAGE_URL STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ARVENHOLD_HOMEPAGE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_LAUNCHER_PACKAGE_NAME arvenhold)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME arvenhold-tools)
set(CPACK_DEBIAN_LAUNCHER_PACKAGE_SUGGESTS arvenhold-tools)
# The first line is the summary, the rest the long description (an empty
# line separates paragraphs). CPACK_PACKAGE_DESCRIPTION_SUMMARY stays unset:
# CPack would put it above both.
string(JOIN "\n" CPACK_DEBIAN_LAUNCHER_DESCRIPTION
  "game launcher and client patcher"
  "Arvenhold keeps the game client of each server of an online game service"
  "current (MD5 check against the server's patch list, bzip2 downloads) and"
  "starts the game. Its window shows the servers as tabs, the news of the"
  "selected server, the progress and a status line, in English or Russian.")
string(JOIN "\n" CPACK_DEBIAN_TOOLS_DESCRIPTION
  "game client publisher and headless patcher of Arvenhold"
  "arvenhold-publish turns a game client folder into what the Arvenhold"
  "launcher downloads, signs it and serves it for a trial; arvenhold-patch"
  "runs the launcher's update of a client folder without a window. Neither"
  "needs a display."
  ""
  "The package also holds a sample nginx configuration and an upload script"
  "that keeps the publishing order.")

if(NOT CPACK_PACKAGE_VERSION MATCHES "^[0-9][A-Za-z0-9.+~]*$")
  message(WARNING "ARVENHOLD_CURRENT_VERSION \"${ARVENHOLD_CURRENT_VERSION}\" is no Debian version; "
                  "the package carries ${PROJECT_VERSION}")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()

# Each package's /usr/share/doc/<package>/: the copyright file, and the
# Debian changelog compressed (only in the packages: a plain `cmake --install`
# does not install the changelog).
set(ARVENHOLD_DEBIAN_VERSION "${CPACK_PACKAGE_VERSION}-${ARVENHOLD_PACKAGE_REVISION}")
execute_process(COMMAND date -u -R -d "${ARVENHOLD_RELEASE_DATE}" OUTPUT_VARIABLE ARVENHOLD_CHANGELOG_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _date_status ERROR_QUIET)
if(NOT _date_status EQUAL 0)
  string(TIMESTAMP ARVENHOLD_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(_debian ${CMAKE_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/deploy/debian/copyright.in ${_debian}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/deploy/debian/changelog.in ${_debian}/changelog.Debian @ONLY)
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${_debian}/changelog.Debian.gz
                     COMMAND ${GZIP_PROGRAM} -9nf -k ${_debian}/changelog.Debian
                     DEPENDS ${_debian}/changelog.Debian
                     COMMENT "Compressing the Debian changelog" VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${_debian}/changelog.Debian.gz)
endif()
foreach(_component IN ITEMS launcher tools)
  if(_component STREQUAL "launcher")
    if(NOT TARGET Arvenhold)
      continue()
    endif()
    set(_doc ${ARVENHOLD_DOC_DIR})
  else()
    set(_doc ${ARVENHOLD_TOOLS_DOC_DIR})
  endif()
  install(FILES ${_debian}/copyright DESTINATION ${_doc} COMPONENT ${_component})
  if(GZIP_PROGRAM)
    install(FILES ${_debian}/changelog.Debian.gz DESTINATION ${_doc} COMPONENT ${_component} EXCLUDE_FROM_ALL)
  endif()
endforeach()
if(TARGET Arvenhold)
  set(CPACK_COMPONENTS_ALL launcher tools)
else()
  set(CPACK_COMPONENTS_ALL tools)
endif()

include(CPack)
