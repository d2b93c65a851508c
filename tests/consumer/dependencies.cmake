# Checks that every ELF library of an install finds what it needs there:
#   cmake -DOBJDUMP=<objdump> -DPREFIX=<install> "-DEXPECTED=<file names>"
#         -P dependencies.cmake
# Each library each one names (DT_NEEDED) must be either installed, in a
# directory of its run path inside the install ($ORIGIN: the library's own
# directory), or part of the system: the C and C++ run times and the
# dynamic loader. A plug-in of the Scilab toolbox may also need the host's
# own libraries, which the host process has loaded. A run path that leads
# out of the install (the build tree, say) fails too. EXPECTED names files
# that must be among those checked.
cmake_minimum_required(VERSION 3.19)

set(system "^(libc\\.so\\.6|libm\\.so\\.6|libgcc_s\\.so\\.1|libstdc\\+\\+\\.so\\.6|libpthread\\.so\\.0|libdl\\.so\\.2|librt\\.so\\.1|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+|libasan\\.so\\.[0-9]+|libubsan\\.so\\.[0-9]+)$")
set(host "^lib(scilab|sciapi_scilab|api_scilab|scicore|sciast|scioutput_stream|scilocalization)[a-z0-9_-]*\\.so(\\.[0-9]+)*$")
set(toolbox_dir "share/scilab/")

file(REAL_PATH "${PREFIX}" prefix)
file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${prefix}/*.so" "${prefix}/*.so.*")
set(failures "")
set(checked "")
foreach(file IN LISTS candidates)
  if(IS_SYMLINK "${file}")
    continue()  # the file it names is checked
  endif()
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc
                  ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "Dynamic Section")
    continue()  # not a shared object
  endif()
  get_filename_component(name "${file}" NAME)
  get_filename_component(dir "${file}" DIRECTORY)
  file(RELATIVE_PATH where "${prefix}" "${file}")
  list(APPEND checked "${name}")

  set(search "")
  string(REGEX MATCHALL "\n *(RUNPATH|RPATH) +[^\n]*" paths "${dynamic}")
  foreach(entry IN LISTS paths)
    string(REGEX REPLACE "^\n *[A-Z]+ +" "" entry "${entry}")
    string(REPLACE ":" ";" entry "${entry}")
    foreach(path IN LISTS entry)
      string(REPLACE "$ORIGIN" "${dir}" path "${path}")
      string(REPLACE "\${ORIGIN}" "${dir}" path "${path}")
      if(path STREQUAL "")
        continue()
      endif()
      get_filename_component(path "${path}" ABSOLUTE)
      file(RELATIVE_PATH inside "${prefix}" "${path}")
      if(inside MATCHES "^\\.\\.(/|$)")
        string(APPEND failures "${where}: run path ${path} leads out of the install\n")
      else()
        list(APPEND search "${path}")
      endif()
    endforeach()
  endforeach()

  string(REGEX MATCHALL "\n *NEEDED +[^\n]+" needed "${dynamic}")
  foreach(entry IN LISTS needed)
    string(REGEX REPLACE "^\n *NEEDED +" "" lib "${entry}")
    string(STRIP "${lib}" lib)
    if(lib MATCHES "${system}")
      continue()
    endif()
    if(where MATCHES "^${toolbox_dir}" AND lib MATCHES "${host}")
      continue()
    endif()
    set(found "")
    foreach(path IN LISTS search)
      if(EXISTS "${path}/${lib}")
        set(found "${path}/${lib}")
        break()
      endif()
    endforeach()
    if(found)
      message(STATUS "${where}: ${lib} found in the install")
    else()
      string(APPEND failures "${where} needs ${lib}: neither installed on its run path (${search}) nor part of the system\n")
    endif()
  endforeach()
endforeach()

foreach(name IN LISTS EXPECTED)
  if(NOT name IN_LIST checked)
    string(APPEND failures "${name} is not among the installed libraries (${checked})\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every library of ${prefix} finds what it needs: ${checked}")
