# Installs the build into a private prefix and checks that the desktop entry and the icons land
# where the desktop looks for them.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE_DIR=... -DAPP_IDENTIFIER=... -DPROGRAM=... -DWINDOW_CLASS=...
#         -P this file
# WINDOW_CLASS is the class that the end-to-end tests find on the shell's real window.

if(NOT WINDOW_CLASS)
  message(FATAL_ERROR "WINDOW_CLASS is not given")
endif()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(entry "${PREFIX}/share/applications/${APP_IDENTIFIER}.desktop")
if(NOT EXISTS "${entry}")
  message(FATAL_ERROR "no desktop entry at ${entry}")
endif()
file(READ "${entry}" text)
foreach(line
    "[Desktop Entry]"
    "Type=Application"
    "Name=Quorel POS Zozir"
    "Comment=Quorel POS Zozir — desktop shell for silent direct printing"
    "Exec=${PROGRAM}"
    "Icon=${APP_IDENTIFIER}"
    "StartupWMClass=${WINDOW_CLASS}"
    "X-AppVersion=0.1.0")
  string(FIND "${text}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line \"${line}\":\n${text}")
  endif()
endforeach()

foreach(pair "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 size)
  set(icon "${PREFIX}/share/icons/hicolor/${size}/apps/${APP_IDENTIFIER}.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "no ${size} icon at ${icon}")
  endif()
  file(SHA256 "${icon}" installed)
  file(SHA256 "${SOURCE_DIR}/icons/${source}" expected)
  if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "${icon} is not icons/${source}")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${entry}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate rejects ${entry}")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
