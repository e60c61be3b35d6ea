# Run with cmake -P: writes the manual page OUTPUT of PROGRAM with help2man
# from the program's --help-all, or its --help when it has no commands (NAME
# section: DESCRIPTION). When the program does
# not answer --version, the page carries VERSION instead. When help2man cannot
# use --help either, the build goes on with a short page that says so.
foreach(required HELP2MAN PROGRAM DESCRIPTION VERSION OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "GenerateManPage.cmake needs -D${required}=...")
  endif()
endforeach()

get_filename_component(_name "${PROGRAM}" NAME)
get_filename_component(_folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_folder}")
# Neither a display nor the user's settings are touched: the programs print and exit.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(_common --no-info --section=1 "--name=${DESCRIPTION}" "--output=${OUTPUT}")
# A program with commands answers --help-all with every command's options;
# its page is made from that, so each command is documented, not only the
# top level.
execute_process(COMMAND "${PROGRAM}" --help-all RESULT_VARIABLE _help_all_status OUTPUT_QUIET ERROR_QUIET
                TIMEOUT 30)
if(_help_all_status EQUAL 0)
  list(APPEND _common --help-option=--help-all)
endif()

execute_process(COMMAND "${PROGRAM}" --version RESULT_VARIABLE _version_status OUTPUT_VARIABLE _version_text
                ERROR_QUIET TIMEOUT 30)
if(_version_status EQUAL 0 AND _version_text MATCHES "[0-9]")
  execute_process(COMMAND "${HELP2MAN}" ${_common} "${PROGRAM}" RESULT_VARIABLE _status ERROR_VARIABLE _error TIMEOUT 60)
else()
  message(STATUS "${_name} does not answer --version: its manual carries version ${VERSION}")
  execute_process(COMMAND "${HELP2MAN}" ${_common} "--version-string=${VERSION}" "${PROGRAM}"
                  RESULT_VARIABLE _status ERROR_VARIABLE _error TIMEOUT 60)
endif()

if(NOT _status EQUAL 0)
  message(WARNING "help2man could not read ${_name} --help (${_error}); its manual only names it")
  string(TOUPPER "${_name}" _title)
  file(WRITE "${OUTPUT}"
       ".TH ${_title} 1 \"\" \"${_name} ${VERSION}\" \"User Commands\"\n"
       ".SH NAME\n${_name} \\- ${DESCRIPTION}\n"
       ".SH DESCRIPTION\nRun\n.B ${_name} \\-\\-help\nfor its usage.\n")
endif()
