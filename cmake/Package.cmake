# The Debian package, made by CPack's DEB generator from the install rules (cmake/Install.cmake):
# the package holds exactly what `cmake --install` installs, to /usr, plus the files Debian
# wants in every package (copyright, changelog; the manual page compressed), which
# PackageStage.cmake adds to the staged tree. scripts/package builds and runs it.
set(PLINKOR_PACKAGE_MAINTAINER "The Plinkor developers <developers@plinkor.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plinkor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Plinkor developers")
set(CPACK_PACKAGE_CONTACT ${PLINKOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "computer keyboard as a MIDI keyboard, with recorder")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Plinkor turns the computer keyboard into a MIDI keyboard: four key rows\n"
    "play two overlapping octaves on the built-in synthesizer (FluidSynth with a\n"
    "General MIDI SoundFont) or on any ALSA or JACK MIDI port. The main window\n"
    "chooses the channel, the General MIDI instrument with bank, velocity,\n"
    "volume, pitch bend, pan, reverb, chorus, transposition and octave.\n"
    "\n"
    "It records a take against a metronome with a one-bar count-in, plays it\n"
    "back and saves it as a Standard MIDI File.")

# Installed with the prefix /usr (CPack stages it under DESTDIR), so that the menu entry's full
# path to the program is the installed one: cmake/Install.cmake writes it from the prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # plinkor_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PLINKOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages come from dpkg-shlibdeps. Beyond them the program needs a
# General MIDI SoundFont at /usr/share/sounds/sf2/default-GM.sf2 (every package that provides
# sf2-soundfont-gm sets that link; TimGM6mb is the small one) and the Japanese fonts its
# windows are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "timgm6mb-soundfont | fluid-soundfont-gm | sf2-soundfont-gm, fonts-ipafont-gothic")
# Qt's own translations, so that Qt's dialogs (save, folder, colour) and buttons speak the
# program's language; without them they are in English. Qt's Wayland platform, so that a Wayland
# desktop runs the program natively rather than through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")

set(CPACK_PLINKOR_COPYRIGHT ${PROJECT_SOURCE_DIR}/packaging/copyright)
set(CPACK_PLINKOR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PLINKOR_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStage.cmake)

include(CPack)
