# Installation as a desktop program, by the freedesktop conventions under any prefix:
#   bin/plinkor
#   share/applications/ID.desktop                     the menu entry
#   share/icons/hicolor/NxN/apps/ID.png, scalable/apps/ID.svg
#   share/metainfo/ID.metainfo.xml                    for software centres
#   share/man/man1/plinkor.1
#   share/plinkor/translations/plinkor_LANG.qm        compiled in translations/
# ID is the application id, which the program also sets as its desktop file name. Everything
# installed is built with the program itself, so whatever built the program can install it.
include(GNUInstallDirs)

set(PLINKOR_APP_ID org.plinkor.Plinkor)
set(plinkor_data ${PROJECT_SOURCE_DIR}/data)
set(plinkor_generated ${PROJECT_BINARY_DIR}/data)

# The icon theme files, drawn at build time by the program's own icon code, as part of the
# program's target.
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
add_dependencies(plinkor plinkor_icons)

configure_file(${plinkor_data}/plinkor.1.in ${plinkor_generated}/plinkor.1 @ONLY)
configure_file(${plinkor_data}/${PLINKOR_APP_ID}.metainfo.xml.in
               ${plinkor_generated}/${PLINKOR_APP_ID}.metainfo.xml @ONLY)

# Before anything is copied: every file to install is there, or nothing is installed (no half
# install when the build did not finish).
set(plinkor_install_inputs $<TARGET_FILE:plinkor> ${plinkor_icon_files}
    ${plinkor_generated}/plinkor.1 ${plinkor_generated}/${PLINKOR_APP_ID}.metainfo.xml
    ${plinkor_data}/${PLINKOR_APP_ID}.desktop.in ${PLINKOR_QM_FILES})
install(CODE "
    foreach(file ${plinkor_install_inputs})
        if(NOT EXISTS \"\${file}\")
            message(FATAL_ERROR \"Nothing installed: \${file} is missing. Build first: cmake --build ${PROJECT_BINARY_DIR}\")
        endif()
    endforeach()
")

install(TARGETS plinkor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${plinkor_icon_root} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${plinkor_generated}/plinkor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${plinkor_generated}/${PLINKOR_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PLINKOR_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/plinkor/translations)
install(CODE "
    set(PLINKOR_ENTRY_IN \"${plinkor_data}/${PLINKOR_APP_ID}.desktop.in\")
    set(PLINKOR_APP_ID ${PLINKOR_APP_ID})
    set(PLINKOR_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(CMAKE_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")
")
