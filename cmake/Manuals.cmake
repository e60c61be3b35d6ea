# Manual pages made by help2man from the built programs' own --help and
# --version, at build time (target `manuals`, part of `all`), installed to
# share/man/man1. A program that does not answer --version yet gets the
# project's version text instead (cmake/GenerateManPage.cmake), so the pages
# build today and pick up the programs' own --version once they have one.
# Without help2man, or when cross-compiling, no manuals are made.
find_program(HELP2MAN_PROGRAM help2man)
if(NOT HELP2MAN_PROGRAM OR CMAKE_CROSSCOMPILING)
  message(STATUS "Manual pages: off (help2man not found or cross-compiling)")
  return()
endif()

# arvenhold_manual(TARGET "one-line description for the NAME section")
function(arvenhold_manual target description)
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)  # each target is named like its program
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN_PROGRAM} -DPROGRAM=$<TARGET_FILE:${target}>
            "-DDESCRIPTION=${description}" -DVERSION=${ARVENHOLD_CURRENT_VERSION} -DOUTPUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/GenerateManPage.cmake
    COMMENT "Manual page of ${target}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ARVENHOLD_MANUAL_PAGES ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

arvenhold_manual(arvenhold-patch "bring a game client folder up to date from its server's patch list")
arvenhold_manual(arvenhold-publish "prepare and serve what the Arvenhold launcher downloads")
if(TARGET Arvenhold)
  arvenhold_manual(Arvenhold "game launcher and client patcher")
endif()
get_property(_pages GLOBAL PROPERTY ARVENHOLD_MANUAL_PAGES)
add_custom_target(manuals ALL DEPENDS ${_pages})
