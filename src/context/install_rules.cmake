# What `cmake --install` puts in place for the desktop: the desktop entry and the product icon in
# the hicolor theme, both named by the application identifier.
#
# The shell's executable joins these rules when it exists, with its OUTPUT_NAME set to
# ${POS_PROGRAM_NAME}:
#   install(TARGETS <shell target> RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(POS_ICON_NAME "${APP_IDENTIFIER}")

configure_file(desktop_entry.in ${CONTEXT_GENERATED_DIR}/${APP_IDENTIFIER}.desktop @ONLY)
install(FILES ${CONTEXT_GENERATED_DIR}/${APP_IDENTIFIER}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# icons/ file -> hicolor size folder
foreach(pair "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${POS_ICON_NAME}.png)
endforeach()
