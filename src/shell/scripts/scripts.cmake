# Placeholder until the page scripts are compiled in: no generated sources yet.
set(SHELL_SCRIPT_SOURCES "")
set(SHELL_SCRIPT_INCLUDE_DIR ${CMAKE_CURRENT_BINARY_DIR}/scripts-generated)
