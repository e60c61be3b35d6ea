# Service settings fixed at build time. Every value can be set on the cmake
# command line (-DARVENHOLD_DOWNLOAD_HOST=...); tools and tests may override
# them at run time, and the launcher reads Arvenhold.ini beside itself.
set(ARVENHOLD_DOWNLOAD_HOST "127.0.0.1:8080" CACHE STRING "Host[:port] serving Settings.txt, Version.txt and the patch lists")
set(ARVENHOLD_CUSTOM_LIST_HOST "127.0.0.1:8080" CACHE STRING "Host[:port] serving the three custom lists")
set(ARVENHOLD_WEB_HOST "127.0.0.1:8443" CACHE STRING "Host[:port] serving the news pages over HTTPS")
set(ARVENHOLD_USER_AGENT "ARVENHOLD_LAUNCHER_CLIENT" CACHE STRING "The launcher's own user agent: 25 upper-case letters and underscores")
set(ARVENHOLD_CURRENT_VERSION "1.0.0" CACHE STRING "Version (numbers joined by dots) compared in order with the published one")
set(ARVENHOLD_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key (64 hex digits) that signs launcher successors")
option(ARVENHOLD_PACKAGED "A build for a package manager, which owns the launcher's file: the launcher never replaces itself" OFF)
set(ARVENHOLD_SUCCESSOR_MAX_MIB "512" CACHE STRING "Largest launcher successor accepted for download, in MiB")
set(ARVENHOLD_STREAM_MAX_MIB "8192" CACHE STRING "Largest unsigned stream (one compressed client file) accepted for download, in MiB")
set(ARVENHOLD_ROOT_PUBLIC_KEY "" CACHE STRING "Ed25519 root key (64 lower-case hex digits); set, the launcher requires a signed release manifest")

if(NOT ARVENHOLD_USER_AGENT MATCHES "^[A-Z_]+$")
  message(FATAL_ERROR "ARVENHOLD_USER_AGENT must hold upper-case letters and underscores only")
endif()
string(LENGTH "${ARVENHOLD_USER_AGENT}" _agent_length)
if(NOT _agent_length EQUAL 25)
  message(FATAL_ERROR "ARVENHOLD_USER_AGENT must be 25 characters long")
endif()
# Launchers compare versions number by number (core/VersionOrder.h): any
# other text could never be told older or newer.
if(NOT ARVENHOLD_CURRENT_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
  message(FATAL_ERROR "ARVENHOLD_CURRENT_VERSION must be numbers joined by dots, such as 1.2.0")
endif()
if(NOT ARVENHOLD_UPDATE_PUBLIC_KEY STREQUAL "" AND NOT ARVENHOLD_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "ARVENHOLD_UPDATE_PUBLIC_KEY must be hexadecimal")
endif()

if(ARVENHOLD_PACKAGED)
  set(ARVENHOLD_PACKAGED_CXX true)
else()
  set(ARVENHOLD_PACKAGED_CXX false)
endif()
if(NOT ARVENHOLD_SUCCESSOR_MAX_MIB MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "ARVENHOLD_SUCCESSOR_MAX_MIB must be a positive whole number")
endif()
if(NOT ARVENHOLD_STREAM_MAX_MIB MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "ARVENHOLD_STREAM_MAX_MIB must be a positive whole number")
endif()
if(NOT ARVENHOLD_ROOT_PUBLIC_KEY STREQUAL "" AND NOT ARVENHOLD_ROOT_PUBLIC_KEY MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "ARVENHOLD_ROOT_PUBLIC_KEY must be 64 lower-case hexadecimal digits")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/arvenhold/BuildSettings.h @ONLY)
add_library(arvenhold_build_settings INTERFACE)
target_include_directories(arvenhold_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
