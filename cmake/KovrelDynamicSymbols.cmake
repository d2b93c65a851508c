# kovrel_dynamic_symbols(<out> <nm> <library> [nm flags...]): the names of an
# ELF library's dynamic symbol table that `nm -D <flags>` lists, without
# version suffixes, sorted. For the test scripts run with cmake -P.
function(kovrel_dynamic_symbols out nm library)
  execute_process(COMMAND ${nm} -D ${ARGN} ${library}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${nm} -D ${ARGN} failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    # "<address> T name" or "   U name@VERSION"
    string(REGEX REPLACE "^.* ([^ ]+)$" "\\1" name "${line}")
    string(REGEX REPLACE "@.*$" "" name "${name}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
