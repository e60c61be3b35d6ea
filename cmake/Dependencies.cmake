# Every library the build uses, found here and nowhere else. Parts that are
# built only on request (the window, the tests, the benchmarks) find theirs
# only when they are built.
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(BZip2 REQUIRED)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsDependencies.cmake)
else()
  find_package(PkgConfig REQUIRED)
  find_package(CLI11 CONFIG REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

if(ARVENHOLD_WITH_GUI)
  set(_arvenhold_qt_components Gui Widgets)
  if(ARVENHOLD_WITH_WEBENGINE)
    list(APPEND _arvenhold_qt_components WebEngineWidgets)
  endif()
  find_package(Qt6 REQUIRED COMPONENTS ${_arvenhold_qt_components})
endif()

if(ARVENHOLD_BUILD_TESTS)
  if(ARVENHOLD_GTEST_SOURCES)
    # Built with the project's own compiler (a cross build has no GoogleTest
    # library to link): the sources that Debian's googletest package installs.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${ARVENHOLD_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  else()
    find_package(GTest REQUIRED)
  endif()
  # The player's session test is left out without it.
  find_package(Python3 COMPONENTS Interpreter)
endif()

if(ARVENHOLD_BUILD_BENCH)
  # The digest benchmark's peer: OpenSSL's EVP interface.
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
endif()
