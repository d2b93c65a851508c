# Runs the start-script generator (tools/start_scripts.cmake, same arguments)
# and checks that the list of commands the start script registers and that of
# the quit script are exactly EXPECTED (names separated by |), in order.
include(${CMAKE_CURRENT_LIST_DIR}/../tools/start_scripts.cmake)
string(REPLACE "|" "\", \"" expected "\"${EXPECTED}\"")
file(READ "${ETC_OUT}/kovrel.start" start)
file(READ "${ETC_OUT}/kovrel.quit" quit)
string(FIND "${start}" "commands = [${expected}];" in_start)
string(FIND "${quit}" "for command = [${expected}]" in_quit)
if(in_start EQUAL -1 OR in_quit EQUAL -1)
  message(FATAL_ERROR "expected [${expected}] in both scripts; got:\n${start}\n${quit}")
endif()
