# Manual pages made by help2man from the built programs' own --help and
# --version, at build time (target `manuals`, part of `all`), installed to
# share/man/man1 compressed with gzip -9n (the installed page is NAME.1.gz;
# -n keeps the build reproducible). A program that does not answer --version yet gets the
# project's version text instead (cmake/GenerateManPage.cmake), so the pages
# build today and pick up the programs' own --version once they have one.
# Without help2man, or when cross-compiling, no manuals are made.
find_program(HELP2MAN_PROGRAM help2man)
find_program(GZIP_PROGRAM gzip)
if(NOT HELP2MAN_PROGRAM OR NOT GZIP_PROGRAM OR CMAKE_CROSSCOMPILING)
  message(STATUS "Manual pages: off (help2man or gzip not found, or cross-compiling)")
  return()
endif()

# arvenhold_manual(TARGET "one-line description for the NAME section")
# The launcher's page belongs to the install component "launcher", the
# tools' pages to "tools" (cmake/Install.cmake).
# TARGET is a built program, or a script of deploy/ by its file name.
function(arvenhold_manual target description)
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)  # each target is named like its program
  if(TARGET ${target})
    set(program $<TARGET_FILE:${target}>)
    set(source ${target})
  else()
    set(program ${PROJECT_SOURCE_DIR}/deploy/${target})
    set(source ${program})
  endif()
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN_PROGRAM} -DPROGRAM=${program}
            "-DDESCRIPTION=${description}" -DVERSION=${ARVENHOLD_CURRENT_VERSION} -DOUTPUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
    COMMAND ${GZIP_PROGRAM} -9nf -k ${page}
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
    COMMENT "Manual page of ${target}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ARVENHOLD_MANUAL_PAGES ${page} ${page}.gz)
  if(target STREQUAL "Arvenhold")
    set(component launcher)
  else()
    set(component tools)
  endif()
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

arvenhold_manual(arvenhold-patch "bring a game client folder up to date from its server's patch list")
arvenhold_manual(arvenhold-publish "prepare and serve what the Arvenhold launcher downloads")
arvenhold_manual(arvenhold-upload "upload a published tree in an order that never half-publishes")
if(TARGET Arvenhold)
  arvenhold_manual(Arvenhold "game launcher and client patcher")
endif()
get_property(_pages GLOBAL PROPERTY ARVENHOLD_MANUAL_PAGES)
add_custom_target(manuals ALL DEPENDS ${_pages})
