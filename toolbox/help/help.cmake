# The help: pages in the host's XML help format (help/en_US, one per command
# and an overview with the accuracy plot of docs/), built into the tree's
# jar/ by the host's own help builder, tbx_build_help. Only the full host
# (scilab-adv-cli, with Java) has it, and it needs a display: xvfb-run gives
# one. The build happens in a directory of its own, as the builder leaves
# its intermediate files beside the pages; the tree gets the jar alone.
find_program(KOVREL_SCILAB_ADV_CLI scilab-adv-cli
  DOC "The full Scilab host without desktop (Debian: scilab), builds the help")
find_program(KOVREL_XVFB_RUN xvfb-run DOC "Runs the full host on a virtual display")

file(GLOB help_pages CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/en_US/*.xml)
set(KOVREL_HELP_PAGES ${help_pages})
# The plot sized for the help browser (700 px wide), shown on the overview;
# the full one (2560 px) lies in the tree's doc/ (../CMakeLists.txt).
set(help_images ${PROJECT_SOURCE_DIR}/docs/accuracy-help.png)
set(help_work ${CMAKE_CURRENT_BINARY_DIR}/help-build)
set(KOVREL_HELP_JAR ${tree}/jar/scilab_en_US_help.jar)

if(KOVREL_SCILAB_ADV_CLI AND KOVREL_XVFB_RUN AND UNIX AND NOT CMAKE_CROSSCOMPILING)
  set(KOVREL_HELP ON)
  add_custom_command(OUTPUT ${KOVREL_HELP_JAR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${help_work}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${help_work}/help/en_US
    COMMAND ${CMAKE_COMMAND} -E copy ${help_pages} ${help_images} ${help_work}/help/en_US
    COMMAND ${fresh_home} ${KOVREL_XVFB_RUN} -a ${KOVREL_SCILAB_ADV_CLI} -nb -quit
            -e "tbx_build_help('kovrel', '${help_work}/help/en_US')"
    COMMAND ${CMAKE_COMMAND} -E copy ${help_work}/jar/scilab_en_US_help.jar ${KOVREL_HELP_JAR}
    DEPENDS ${help_pages} ${help_images}
    COMMENT "kovrel toolbox: help jar (tbx_build_help in the full host under xvfb-run)"
    VERBATIM)
  add_custom_target(kovrel_toolbox_help ALL DEPENDS ${KOVREL_HELP_JAR})
else()
  set(KOVREL_HELP OFF)
  message(STATUS "kovrel toolbox: scilab-adv-cli (Debian: scilab) or xvfb-run missing; help jar not built")
endif()
