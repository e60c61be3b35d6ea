# Cross-compiles the engine, the self-update, the platform layer, the headless
# patcher and their tests for 64-bit Windows with Debian's MinGW-w64 (posix
# threads). The libraries come from scripts/windows-deps, whose prefix is
# passed as ARVENHOLD_WINDOWS_DEPS; the tests run under Wine. With the prefix
# of the MinGW Qt (scripts/windows-deps --qt) as ARVENHOLD_WINDOWS_QT, the
# window (Arvenhold.exe) is built as well; Qt's code generators are the
# host's, of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(ARVENHOLD_WINDOWS_DEPS "" CACHE PATH "Prefix of the MinGW builds of curl, bzip2 and libsodium")
set(ARVENHOLD_WINDOWS_QT "" CACHE PATH "Prefix of the MinGW build of Qt; the window is built when it is set")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${ARVENHOLD_WINDOWS_DEPS} ${ARVENHOLD_WINDOWS_QT})
if(ARVENHOLD_WINDOWS_QT)
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GoogleTest is built from Debian's sources with this compiler.
set(ARVENHOLD_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest sources built with the project")

# Tests and tools start under Wine (cmake/wine-run: a Wine prefix in the
# build folder, one persistent wineserver); the runtime is linked in
# statically so that no MinGW DLL has to sit beside the programs.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR})
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
