# The Debian package: `cpack -G DEB` in the build folder makes ionarvo_<version>_<arch>.deb of
# what the install rules install, under /usr.
set(CPACK_PACKAGE_NAME ionarvo)
set(CPACK_PACKAGE_VENDOR "Palvenor")
set(CPACK_PACKAGE_CONTACT "${IONARVO_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${IONARVO_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chirp-sounder receiver and receiver delay meter")
# Lines of the control file's long description, kept short as Debian's tools want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Ionarvo (the program chirps) listens to a radio receiver through the sound"
  "card, keeps its clock locked to a GPS pulse per second or a time-signal tone,"
  "detects ionospheric chirp sounders with a matched filter, names and logs them"
  "and draws waterfalls. Lagmeter measures the receiver's own audio delay"
  "against a reference pulse.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link come from dpkg-shlibdeps; it cannot see what is loaded by name
# at run time: the fonts the class library puts in place of the Windows fonts, and Qt's Wayland
# platform plugin (X11's comes with libqt6gui6; XWayland serves a Wayland desktop without it); and
# xdg-open, by which Help shows its page in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation2)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
# What every install puts in place, and the package's own component (data/CMakeLists.txt).
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/" "${CMAKE_BINARY_DIR};${PROJECT_NAME};package;/")

include(CPack)
