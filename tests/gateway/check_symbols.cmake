# Checks kovrelgateway's dynamic symbols and dependencies (ELF):
#   cmake -DNM=<nm> -DOBJDUMP=<objdump> -DLIBRARY=<file> -DNEEDED=<names;...> -P check_symbols.cmake
# - it defines exactly the four exported names;
# - it imports the host's names, the three array kernels and gettext, and
#   besides them only names of the C run time (reserved names, which begin
#   with an underscore, and a few C library functions);
# - it is bound immediately and names each library of NEEDED as a dependency.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)

include(${CMAKE_CURRENT_LIST_DIR}/gateway_names.cmake)
set(exports ${KOVREL_GATEWAY_EXPORTS})
set(imports ${KOVREL_GATEWAY_FROM_API_SCILAB} ${KOVREL_GATEWAY_FROM_CORE}
  ${KOVREL_GATEWAY_FROM_OUTPUT_STREAM} ${KOVREL_GATEWAY_FROM_KOVREL} gettext)
set(c_library memcpy memmove memset)

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/KovrelDynamicSymbols.cmake)

set(failures "")

kovrel_dynamic_symbols(defined ${NM} ${LIBRARY} --defined-only)
set(want ${exports})
list(SORT want)
if(NOT defined STREQUAL want)
  string(APPEND failures "defined names: ${defined}\n  expected exactly: ${want}\n")
endif()

kovrel_dynamic_symbols(undefined ${NM} ${LIBRARY} --undefined-only)
foreach(name IN LISTS undefined)
  if(NOT name IN_LIST imports AND NOT name IN_LIST c_library AND NOT name MATCHES "^_")
    string(APPEND failures "unexpected import: ${name}\n")
  endif()
endforeach()
foreach(name IN LISTS imports)
  if(NOT name IN_LIST undefined)
    string(APPEND failures "not imported: ${name}\n")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
# Immediate binding: DF_BIND_NOW (0x8) in FLAGS or DF_1_NOW (0x1) in FLAGS_1,
# shown by name or in hex depending on the binutils.
set(bind_now FALSE)
if(dynamic MATCHES "FLAGS[_1]* +[^\n]*NOW")
  set(bind_now TRUE)
endif()
foreach(entry "FLAGS;8" "FLAGS_1;1")
  list(GET entry 0 tag)
  list(GET entry 1 bit)
  if(dynamic MATCHES "\n *${tag} +(0x[0-9a-fA-F]+)")
    math(EXPR set_bits "${CMAKE_MATCH_1} & ${bit}")
    if(set_bits)
      set(bind_now TRUE)
    endif()
  endif()
endforeach()
if(NOT bind_now)
  string(APPEND failures "not bound immediately (neither BIND_NOW nor NOW)\n")
endif()
foreach(lib IN LISTS NEEDED)
  if(NOT dynamic MATCHES "NEEDED +${lib}\n")
    string(APPEND failures "no dependency on ${lib}\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${LIBRARY}:\n${failures}")
endif()
message(STATUS "${LIBRARY}: exports, imports and dependencies as expected")
