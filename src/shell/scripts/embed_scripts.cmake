# Run with cmake -P at build time: writes OUTPUT, a C++ source that defines `<name>_js()` for each
# SCRIPT_NAMES entry (comma-separated) from SCRIPT_DIR/<name>.js, with the platform's values put in
# place of the __BUILD_…__ names as script string literals.

# The one place that says what each platform's scripts are rendered with.
if(PLATFORM STREQUAL "windows")
  set(os_name [=["windows"]=])
  set(path_separator [=["\\"]=])
  set(path_delimiter [=[";"]=])
elseif(PLATFORM STREQUAL "linux")
  set(os_name [=["linux"]=])
  set(path_separator [=["/"]=])
  set(path_delimiter [=[":"]=])
else()
  message(FATAL_ERROR "no page script values for the platform \"${PLATFORM}\"")
endif()

set(delimiter "__js__")
string(REPLACE "," ";" names "${SCRIPT_NAMES}")
set(source "// Generated from src/shell/scripts at build time for ${PLATFORM}; do not edit.\n")
string(APPEND source "#include \"shell/scripts/page_script_sources.h\"\n\nnamespace pos::shell::scripts {\n")
foreach(name IN LISTS names)
  file(READ "${SCRIPT_DIR}/${name}.js" text)
  string(REPLACE "__BUILD_OS_NAME__" "${os_name}" text "${text}")
  string(REPLACE "__BUILD_PATH_SEPARATOR__" "${path_separator}" text "${text}")
  string(REPLACE "__BUILD_PATH_DELIMITER__" "${path_delimiter}" text "${text}")
  if(text MATCHES "__BUILD_[A-Z_]*__")
    message(FATAL_ERROR "${name}.js names a build value that has none: ${CMAKE_MATCH_0}")
  endif()
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name}.js contains the end of the raw string literal that embeds it")
  endif()
  string(APPEND source "\nstd::string_view ${name}_js() noexcept {\n    return R\"${delimiter}(${text})${delimiter}\";\n}\n")
endforeach()
string(APPEND source "\n}  // namespace pos::shell::scripts\n")

# The program's two builds of the shell both compile this file and may render it at the same time:
# write aside, then move into place in one step.
string(RANDOM LENGTH 12 suffix)
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(WRITE "${OUTPUT}.${suffix}" "${source}")
file(RENAME "${OUTPUT}.${suffix}" "${OUTPUT}")
