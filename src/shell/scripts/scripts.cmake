# The page scripts: the .js files here, rendered for this platform at build time (its name, path
# separator and path-list delimiter come from embed_scripts.cmake alone) and compiled into the shell
# as functions declared in page_script_sources.h. The call key, the labels and the names shared with
# the native side are filled in at run time by render_page_scripts.

if(WIN32)
  set(SHELL_SCRIPT_PLATFORM windows)
else()
  set(SHELL_SCRIPT_PLATFORM linux)
endif()

set(SHELL_SCRIPT_NAMES flag call labels main path_plugin event_plugin window_plugin relay)
set(SHELL_SCRIPT_INCLUDE_DIR ${CMAKE_CURRENT_BINARY_DIR}/scripts-generated)
set(shell_script_output ${SHELL_SCRIPT_INCLUDE_DIR}/page_script_sources.cpp)
set(shell_script_files "")
foreach(name IN LISTS SHELL_SCRIPT_NAMES)
  list(APPEND shell_script_files ${CMAKE_CURRENT_LIST_DIR}/${name}.js)
endforeach()
string(REPLACE ";" "," shell_script_name_text "${SHELL_SCRIPT_NAMES}")

add_custom_command(
  OUTPUT ${shell_script_output}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${shell_script_output} -DSCRIPT_DIR=${CMAKE_CURRENT_LIST_DIR}
          -DSCRIPT_NAMES=${shell_script_name_text} -DPLATFORM=${SHELL_SCRIPT_PLATFORM}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_scripts.cmake
  DEPENDS ${shell_script_files} ${CMAKE_CURRENT_LIST_DIR}/embed_scripts.cmake
  COMMENT "Rendering the page scripts for ${SHELL_SCRIPT_PLATFORM}"
  VERBATIM)

set(SHELL_SCRIPT_SOURCES ${shell_script_output})
