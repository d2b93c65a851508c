# Target atoms: the binary ATOMS package of the toolbox, the one archive in
# <build>/atoms. The host's package manager (atomsInstall) takes a local
# .tar.gz, .tgz or .zip holding one directory with the toolbox tree; it reads
# DESCRIPTION there, renames the directory to the version and runs its
# loader.sce. The archive is named as binary packages are,
# <name>_<version>.bin.<arch>.<os> with .tar.gz (.zip on Windows), e.g.
# kovrel_0.1.0.bin.x64.linux.tar.gz.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" arch)
if(arch MATCHES "^(x86_64|amd64)$")
  set(arch x64)
elseif(arch MATCHES "^(i[3-6]86|x86)$")
  set(arch x86)
elseif(arch MATCHES "^(aarch64|arm64)$")
  set(arch arm64)
endif()
if(WIN32)
  set(os windows)
  set(archive_ext zip)
elseif(APPLE)
  set(os macosx)
  set(archive_ext tar.gz)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" os)
  set(archive_ext tar.gz)
endif()
set(KOVREL_ATOMS_DIR ${CMAKE_BINARY_DIR}/atoms)
set(KOVREL_ATOMS_ARCHIVE ${KOVREL_ATOMS_DIR}/kovrel_${PROJECT_VERSION}.bin.${arch}.${os}.${archive_ext})

add_custom_target(atoms
  COMMAND ${CMAKE_COMMAND} -DTREE=${tree} -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/atoms-stage
          -DARCHIVE=${KOVREL_ATOMS_ARCHIVE} -DHELP_JAR=${KOVREL_HELP_JAR}
          -DSTRIP=${CMAKE_STRIP} -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_archive.cmake
  COMMENT "kovrel toolbox: binary ATOMS package"
  VERBATIM)
add_dependencies(atoms kovrel_toolbox_gateway kovrel_toolbox_scripts)
if(KOVREL_HELP)
  add_dependencies(atoms kovrel_toolbox_help)
endif()
