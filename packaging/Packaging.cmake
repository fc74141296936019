# The Debian package, made by cpack in the build folder (scripts/package):
# the program and the close-request sender in /usr/lib/orvane-viewer with
# Qt's Korean translation beside them, the launcher /usr/bin/orvane-viewer,
# the desktop entry and the icon.

set(_orvane_libdir lib/orvane-viewer)
install(TARGETS OrvaneViewer orvane-close-request RUNTIME DESTINATION ${_orvane_libdir})

# The program looks beside itself when Qt's translations folder has no Korean.
set(_orvane_qt_korean "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ko.qm")
if(EXISTS "${_orvane_qt_korean}")
    install(FILES "${_orvane_qt_korean}" DESTINATION ${_orvane_libdir})
else()
    message(WARNING "${_orvane_qt_korean} is missing (Debian package qt6-translations-l10n): "
                    "the package will lack Qt's Korean translation")
endif()

install(PROGRAMS "${CMAKE_CURRENT_LIST_DIR}/orvane-viewer" DESTINATION bin)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/orvane-viewer.desktop" DESTINATION share/applications)
install(DIRECTORY "${CMAKE_CURRENT_LIST_DIR}/icons/hicolor" DESTINATION share/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane-viewer)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client for second-line telephone counsellors")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvane Viewer shows a counsellor the calls passed on to them, with the
first-line counsellor's notes, and takes the result of their call-back.
It talks to the centre's directory and counselling MariaDB servers.")
if(NOT CPACK_PACKAGE_CONTACT)
    set(CPACK_PACKAGE_CONTACT "Orvane Viewer maintainers <orvane-viewer@localhost>")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the binaries link, as dpkg-shlibdeps finds them; and what they
# load at run time unseen by it: Qt's X11 platform plugin (only recommended by
# Qt's own package) and a Korean font (else Hangul shows as boxes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-nanum")
# Typing Hangul.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5, fcitx5-hangul, fcitx5-frontend-qt6")
include(CPack)
