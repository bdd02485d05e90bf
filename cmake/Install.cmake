# Installation as a desktop program, by the freedesktop conventions under any prefix:
#   bin/plinkor
#   share/applications/ID.desktop                     the menu entry
#   share/icons/hicolor/NxN/apps/ID.png, scalable/apps/ID.svg
#   share/metainfo/ID.metainfo.xml                    for software centres
#   share/man/man1/plinkor.1
# ID is the application id, which the program also sets as its desktop file name.
include(GNUInstallDirs)

set(PLINKOR_APP_ID org.plinkor.Plinkor)
set(plinkor_data ${PROJECT_SOURCE_DIR}/data)
set(plinkor_generated ${PROJECT_BINARY_DIR}/data)

install(TARGETS plinkor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon theme files, drawn at build time by the program's own icon code.
add_executable(plinkor_icon_theme ${PROJECT_SOURCE_DIR}/tools/MakeIconTheme.cpp)
target_link_libraries(plinkor_icon_theme PRIVATE plinkor_ui)
set(plinkor_icon_root ${plinkor_generated}/hicolor)
set(plinkor_icon_files ${plinkor_icon_root}/scalable/apps/${PLINKOR_APP_ID}.svg)
foreach(size 16 32 48 64 128 256)
    list(APPEND plinkor_icon_files ${plinkor_icon_root}/${size}x${size}/apps/${PLINKOR_APP_ID}.png)
endforeach()
add_custom_command(
    OUTPUT ${plinkor_icon_files}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:plinkor_icon_theme> ${plinkor_icon_root} ${PLINKOR_APP_ID}
    DEPENDS plinkor_icon_theme
    COMMENT "Drawing the icon theme files"
    VERBATIM)
add_custom_target(plinkor_icons ALL DEPENDS ${plinkor_icon_files})
install(DIRECTORY ${plinkor_icon_root} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${plinkor_data}/plinkor.1.in ${plinkor_generated}/plinkor.1 @ONLY)
install(FILES ${plinkor_generated}/plinkor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${plinkor_data}/${PLINKOR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The menu entry starts the installed program by its full path, so that it works also when the
# prefix's bin folder is not on the desktop session's PATH (as ~/.local/bin often is not until
# the next login). The prefix is known only when installing: --prefix may differ from the one
# configured.
install(CODE "
    set(PLINKOR_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/plinkor\")
    set(PLINKOR_APP_ID ${PLINKOR_APP_ID})
    file(READ \"${plinkor_data}/${PLINKOR_APP_ID}.desktop.in\" entry)
    string(CONFIGURE \"\${entry}\" entry @ONLY)
    set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    message(STATUS \"Installing: \${dest}/${PLINKOR_APP_ID}.desktop\")
    file(WRITE \"\${dest}/${PLINKOR_APP_ID}.desktop\" \"\${entry}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${dest}/${PLINKOR_APP_ID}.desktop\")
")
