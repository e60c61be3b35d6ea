# The Debian package, made from the install rules (cmake/Install.cmake) by
#   cpack -G DEB        (in the build folder; writes arvenhold_<version>-<revision>_<arch>.deb)
# Its dependencies are read from the shared libraries the programs link to
# (dpkg-shlibdeps). A distribution package should be configured with
# -DARVENHOLD_PACKAGED=ON, so the launcher leaves its replacement to apt; a
# launcher in /usr/bin skips its self-update for any player who cannot write
# there all the same.
set(ARVENHOLD_PACKAGE_MAINTAINER "Arvenhold maintainers <maintainers@arvenhold.invalid>" CACHE STRING
    "The Maintainer field of the Debian package")
set(ARVENHOLD_PACKAGE_REVISION "1" CACHE STRING "The Debian revision of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME arvenhold)
set(CPACK_PACKAGE_VERSION "${ARVENHOLD_CURRENT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game launcher and client patcher")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${ARVENHOLD_PACKAGE_REVISION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ARVENHOLD_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ARVENHOLD_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary above this as the Description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Arvenhold keeps the game client of each server of an online game service\n"
    "current (MD5 check against the server's patch list, bzip2 downloads) and\n"
    "starts the game. The package holds the launcher window, arvenhold-patch\n"
    "(the same update run without a window) and arvenhold-publish (prepares\n"
    "and serves what the launcher downloads).")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")

if(NOT CPACK_PACKAGE_VERSION MATCHES "^[0-9][A-Za-z0-9.+~]*$")
  message(WARNING "ARVENHOLD_CURRENT_VERSION \"${ARVENHOLD_CURRENT_VERSION}\" is no Debian version; "
                  "the package carries ${PROJECT_VERSION}")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()

include(CPack)
