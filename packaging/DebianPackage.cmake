# The Debian package (`cpack -G DEB` in the build tree), built from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Biorhythm developers")
# The same address as the changelog's and the copyright file's.
set(CPACK_PACKAGE_CONTACT "Biorhythm developers <biorhythm@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draw biorhythm charts for a birth date and a month")
# Lines of the extended description stay under 80 columns, as lintian asks; CPack indents them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
     "Biorhythm draws the physical (23 days), emotional (28 days) and"
     "intellectual (33 days) cycles of one month for a person's birth date,"
     "with a table of the daily values. Its window, in Slovak, prints the"
     "chart and saves it as a JPEG picture; period month 99 steps through the"
     "twelve months of a year."
     ""
     "The companion program biorhythm-render writes the same charts as PNG,"
     "JPEG or PDF files without a display, for scripts, also many at once"
     "from a CSV file. biorhythm-serve draws them over HTTP, with systemd"
     "units that are installed but not enabled.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Strips the programs; the install rules also drop their .comment section then.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the linked Qt (libqt6printsupport6 with its CUPS print plugin among them)
# and libjpeg libraries; the platform plugins (offscreen, xcb) ship in libqt6gui6 on Debian 12.
# Named here is only what is loaded without being linked: the chart's font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# The Wayland platform plugin is a package of its own; without it a Wayland session falls back to
# XWayland, and QT_QPA_PLATFORM=wayland aborts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# The same bytes from the same commit: see ReproducibleDeb.cmake.
set(CPACK_BIORHYTHM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ReproducibleDeb.cmake)
include(CPack)
