# spaceduel as an installed Linux game: both programs, the desktop entry, the
# icons drawn by the game's own ship drawing, the manual pages and the docs,
# under the usual prefix layout, and a .deb of all that through CPack.
include(GNUInstallDirs)
find_package(PNG REQUIRED)

# The icon is drawn at build time, so a change to the ship's look is a change
# to the icon, and no picture is kept in the sources.
add_executable(spaceduel-make-icon ${PROJECT_SOURCE_DIR}/tools/make_icon.cpp)
target_link_libraries(spaceduel-make-icon PRIVATE spaceduel_render spaceduel_platform)

set(SPACEDUEL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(spaceduel_icon_dir ${PROJECT_BINARY_DIR}/icons/hicolor)
set(spaceduel_icons "")
foreach(size ${SPACEDUEL_ICON_SIZES})
  list(APPEND spaceduel_icons ${spaceduel_icon_dir}/${size}x${size}/apps/spaceduel.png)
endforeach()
add_custom_command(OUTPUT ${spaceduel_icons}
  COMMAND spaceduel-make-icon ${spaceduel_icon_dir} ${SPACEDUEL_ICON_SIZES}
  DEPENDS spaceduel-make-icon
  COMMENT "Drawing the spaceduel icons"
  VERBATIM)

# The manual pages carry the project's version, and are installed gzipped as
# Debian keeps them.
set(spaceduel_man_dir ${PROJECT_BINARY_DIR}/man)
set(spaceduel_man_pages "")
foreach(page spaceduel.6 spaceduel-replay.1 spaceduel-server.8)
  configure_file(${PROJECT_SOURCE_DIR}/data/${page} ${spaceduel_man_dir}/${page} @ONLY)
  add_custom_command(OUTPUT ${spaceduel_man_dir}/${page}.gz
    COMMAND gzip -9nf -k ${spaceduel_man_dir}/${page}
    DEPENDS ${spaceduel_man_dir}/${page}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND spaceduel_man_pages ${spaceduel_man_dir}/${page}.gz)
endforeach()

# Debian reads a native package's history from its changelog, whose top entry
# must name the version being packaged (tests/install checks it does).
set(spaceduel_changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${spaceduel_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/changelog ${PROJECT_BINARY_DIR}/doc/changelog
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)

add_custom_target(spaceduel-data ALL DEPENDS ${spaceduel_icons} ${spaceduel_man_pages} ${spaceduel_changelog})

install(TARGETS spaceduel spaceduel-replay spaceduel-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/spaceduel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${SPACEDUEL_ICON_SIZES})
  install(FILES ${spaceduel_icon_dir}/${size}x${size}/apps/spaceduel.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${spaceduel_man_dir}/spaceduel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${spaceduel_man_dir}/spaceduel-replay.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${spaceduel_man_dir}/spaceduel-server.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
# The room server's service, where systemd looks under the prefix.
install(FILES ${PROJECT_SOURCE_DIR}/data/spaceduel-server.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/copyright ${spaceduel_changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/spaceduel)

# The .deb: `cpack -G DEB` in the build tree. Its dependencies are read off
# the programs themselves by dpkg-shlibdeps, so SDL2 and libpng are named at
# the versions the build linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spaceduel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "spaceduel developers")
set(CPACK_PACKAGE_CONTACT "spaceduel developers <spaceduel@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-player space duel at one keyboard")
set(CPACK_PACKAGE_DESCRIPTION
  "Two players share one keyboard, a 640x480 screen of 16 colours and a tone
speaker. Each round starts in the hangar, where both buy, upgrade and arm a
ship, goes on to a duel in a wrap-around arena with lasers, homing missiles,
stunning futons and two specials per ship class, and ends with the
settlement, which pays and repairs the survivors.
.
Every run is recorded as a key script; spaceduel-replay plays one headless
and writes the final state, screen and tone log.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
