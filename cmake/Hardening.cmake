# Hardening of a packaged build (-DARVENHOLD_PACKAGED=ON), the flags Debian's
# dpkg-buildflags gives its own packages: fortified libc calls
# (_FORTIFY_SOURCE=2, which needs the optimiser, so not in Debug builds), a
# stack protector, and a read-only relocation table bound at start (RELRO
# with BIND_NOW). Debian's compiler builds position-independent executables
# already. Other builds keep their flags, so developer and sanitizer builds
# are not rebuilt for them.
if(NOT ARVENHOLD_PACKAGED OR WIN32)
  return()
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
