# The Windows build's libraries without pkg-config or CMake packages: the
# static builds of libcurl and libsodium and the header-only CLI11 and
# cpp-httplib that scripts/windows-deps puts into ARVENHOLD_WINDOWS_DEPS (or
# any prefix on CMAKE_PREFIX_PATH that holds the same files). The targets get
# the names that the Linux build's packages give them.

# Static libcurl with Schannel needs the Windows libraries it calls.
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB)
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 secur32 bcrypt advapi32)

find_library(ARVENHOLD_SODIUM_LIBRARY NAMES libsodium.a sodium REQUIRED)
find_path(ARVENHOLD_SODIUM_INCLUDE sodium.h REQUIRED)
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION ${ARVENHOLD_SODIUM_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ARVENHOLD_SODIUM_INCLUDE}
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)

find_path(ARVENHOLD_HTTPLIB_INCLUDE httplib.h REQUIRED)
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${ARVENHOLD_HTTPLIB_INCLUDE}
  INTERFACE_LINK_LIBRARIES ws2_32)

find_path(ARVENHOLD_CLI11_INCLUDE CLI/CLI.hpp REQUIRED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ARVENHOLD_CLI11_INCLUDE})
