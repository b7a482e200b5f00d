# Installation and the Debian package.
#
# Decisions:
# - The usual layout: the game in bin/, its content in share/gumlab/, the desktop entry, icon and
#   AppStream metadata where desktops look for them. The game finds share/gumlab from its own
#   location (GUMLAB_INSTALL_CONTENT, relative to bin/, set in the top CMakeLists.txt for
#   engine_core), so any prefix works, including a scratch one.
# - `make package` (the `package` target) builds a .deb with CPack; its library dependencies come
#   from dpkg-shlibdeps, so the package installs what the game links against.
set(GUMLAB_APP_ID org.gumlab.Gumlab)

install(TARGETS gumlab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${GUMLAB_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/gumlab)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${GUMLAB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/dist/${GUMLAB_APP_ID}.metainfo.xml
  ${PROJECT_BINARY_DIR}/dist/${GUMLAB_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dist/${GUMLAB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${GUMLAB_CONTENT_DIR}/Icons/gumlab.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ${GUMLAB_APP_ID}.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gumlab)
set(CPACK_PACKAGE_VENDOR "The gumlab developers")
set(CPACK_PACKAGE_CONTACT "The gumlab developers <gumlab@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Portrait physics puzzle game: link things with stretchy gum")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The GL drivers are loaded at run time, so dpkg-shlibdeps cannot see them; the Japanese text's
# font is read from the system's Noto CJK when present.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
