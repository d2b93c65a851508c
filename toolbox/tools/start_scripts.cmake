# Writes etc/kovrel.start and etc/kovrel.quit from their templates with the
# toolbox's command names, as the compiler's preprocessor expands them from
# KOVREL_TOOLBOX_COMMANDS (sci_gateway/cpp/command_names.cpp): the list holds
# exactly the commands the gateway registers, whatever their names.
#
# cmake -DCXX=<compiler> -DSOURCE=<command_names.cpp> -DINCLUDES=<dir|dir...>
#       -DWORK=<scratch dir> -DETC_IN=<dir of the .in templates>
#       -DETC_OUT=<output dir> -DPROJECT_VERSION=<version> -P start_scripts.cmake
string(REPLACE "|" ";" includes "${INCLUDES}")
list(TRANSFORM includes PREPEND -I)
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CXX}" -E -P ${includes} "${SOURCE}" -o "${WORK}/command_names.i"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "preprocessing ${SOURCE} failed")
endif()
file(STRINGS "${WORK}/command_names.i" line REGEX "^kovrel_toolbox_command_names:")
list(LENGTH line found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "${SOURCE}: no single line of command names after preprocessing")
endif()
string(REGEX REPLACE "^kovrel_toolbox_command_names:[ \t]*" "" names "${line}")
string(STRIP "${names}" names)
if(names STREQUAL "")
  message(FATAL_ERROR "${SOURCE}: no command names")
endif()
# "a" "b" "c" -> "a", "b", "c": a row of strings for Scilab.
string(REGEX REPLACE "\"[ \t]+\"" "\", \"" KOVREL_TOOLBOX_COMMANDS "${names}")
foreach(script start quit)
  configure_file("${ETC_IN}/kovrel.${script}.in" "${ETC_OUT}/kovrel.${script}" @ONLY)
endforeach()
