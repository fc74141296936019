# The Debian package, made by cpack in the build folder (scripts/package):
# the program and the close-request sender in /usr/lib/orvane-viewer with
# Qt's Korean translation beside them, the launcher /usr/bin/orvane-viewer,
# its manual page, the desktop entry, the icon, and the changelog and
# copyright Debian asks for.

set(ORVANE_PACKAGE_MAINTAINER "Orvane Viewer maintainers <maintainers@orvane-viewer.example>" CACHE STRING
    "Maintainer of the Debian package: name and mail address of whoever builds and supports it")

set(_orvane_libdir lib/orvane-viewer)
install(TARGETS OrvaneViewer orvane-close-request RUNTIME DESTINATION ${_orvane_libdir})
# cpack strips the symbols; the compiler's note of its own version goes too,
# as Debian's own packages drop it.
install(CODE "
    foreach(_program OrvaneViewer orvane-close-request)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_orvane_libdir}/\${_program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

# The program looks beside itself when Qt's translations folder has no Korean.
set(_orvane_qt_korean "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_ko.qm")
if(EXISTS "${_orvane_qt_korean}")
    install(FILES "${_orvane_qt_korean}" DESTINATION ${_orvane_libdir})
else()
    message(WARNING "${_orvane_qt_korean} is missing (Debian package qt6-translations-l10n): "
                    "the package will lack Qt's Korean translation")
endif()

install(PROGRAMS "${CMAKE_CURRENT_LIST_DIR}/orvane-viewer" DESTINATION bin)

# Compressed as Debian wants them: gzip -9, no name or time stamp inside.
set(_orvane_docs "${PROJECT_BINARY_DIR}/packaging")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${_orvane_docs}/changelog" @ONLY)
foreach(_pair "${_orvane_docs}/changelog|changelog.gz" "${CMAKE_CURRENT_LIST_DIR}/orvane-viewer.1|orvane-viewer.1.gz")
    string(REPLACE "|" ";" _pair "${_pair}")
    list(GET _pair 0 _from)
    list(GET _pair 1 _to)
    add_custom_command(OUTPUT "${_orvane_docs}/${_to}"
                       COMMAND gzip -9nc "${_from}" > "${_orvane_docs}/${_to}"
                       DEPENDS "${_from}" VERBATIM)
    list(APPEND _orvane_gzipped "${_orvane_docs}/${_to}")
endforeach()
add_custom_target(orvane_package_docs ALL DEPENDS ${_orvane_gzipped})
install(FILES "${_orvane_docs}/changelog.gz" "${CMAKE_CURRENT_LIST_DIR}/debian/copyright"
        DESTINATION share/doc/orvane-viewer)
install(FILES "${_orvane_docs}/orvane-viewer.1.gz" DESTINATION share/man/man1)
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
set(CPACK_PACKAGE_CONTACT "${ORVANE_PACKAGE_MAINTAINER}")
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
