# spaceduel as an installed Linux game: both programs, the desktop entry, the
# icons drawn by the game's own ship drawing, what software centres read of
# it, the manual pages and the docs, under the usual prefix layout, and a .deb
# of all that through CPack.

include(GNUInstallDirs)
# The programs go where Debian keeps its games (/usr/games, /usr/local/games,
# both on its PATH); -DSPACEDUEL_GAMES_DIR=bin for a prefix such as ~/.local.
set(SPACEDUEL_GAMES_DIR games CACHE PATH "Where the programs are installed, under the prefix")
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
list(APPEND spaceduel_icons ${spaceduel_icon_dir}/scalable/apps/spaceduel.svg)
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

# Software centres: the AppStream metainfo, whose releases are the
# changelog's, and screenshots the replay tool makes from key scripts, so
# they always show the game as it is. They are installed, and published at
# the game's home, where the metainfo says they are.
set(SPACEDUEL_APP_ID example.spaceduel.Spaceduel)
set(SPACEDUEL_HOMEPAGE "https://spaceduel.example" CACHE STRING "The game's home page, which also publishes the screenshots")
set(spaceduel_screenshot_dir ${PROJECT_BINARY_DIR}/screenshots)
set(spaceduel_screenshots "")
foreach(shot selection shop duel)
  set(keys ${PROJECT_SOURCE_DIR}/data/screenshots/${shot}.keys)
  add_custom_command(OUTPUT ${spaceduel_screenshot_dir}/${shot}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${spaceduel_screenshot_dir}
    COMMAND spaceduel-replay ${keys} --screen ${spaceduel_screenshot_dir}/${shot}.png
    DEPENDS spaceduel-replay ${keys}
    COMMENT "Taking the screenshot ${shot}.png"
    VERBATIM)
  list(APPEND spaceduel_screenshots ${spaceduel_screenshot_dir}/${shot}.png)
endforeach()
set(spaceduel_metainfo ${PROJECT_BINARY_DIR}/metainfo/${SPACEDUEL_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${spaceduel_metainfo}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/data/spaceduel.metainfo.xml.in
          -DCHANGELOG=${PROJECT_SOURCE_DIR}/data/changelog -DOUTPUT=${spaceduel_metainfo}
          -DSPACEDUEL_APP_ID=${SPACEDUEL_APP_ID} -DSPACEDUEL_HOMEPAGE=${SPACEDUEL_HOMEPAGE}
          -DSPACEDUEL_SCREENSHOTS_URL=${SPACEDUEL_HOMEPAGE}/screenshots
          -P ${PROJECT_SOURCE_DIR}/cmake/metainfo.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/data/spaceduel.metainfo.xml.in ${PROJECT_SOURCE_DIR}/data/changelog
          ${PROJECT_SOURCE_DIR}/cmake/metainfo.cmake
  COMMENT "Writing the AppStream metainfo"
  VERBATIM)

add_custom_target(spaceduel-data ALL
  DEPENDS ${spaceduel_icons} ${spaceduel_man_pages} ${spaceduel_changelog} ${spaceduel_screenshots} ${spaceduel_metainfo})

install(TARGETS spaceduel spaceduel-replay RUNTIME DESTINATION ${SPACEDUEL_GAMES_DIR})
# The room server is a system's service, not a game: sbin, beside its unit.
install(TARGETS spaceduel-server RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
# `cmake --install --strip` (and so the .deb) strips as Debian's dh_strip
# does: the compiler's notes go too, which plain strip keeps.
if(CMAKE_STRIP)
  foreach(program ${SPACEDUEL_GAMES_DIR}/spaceduel ${SPACEDUEL_GAMES_DIR}/spaceduel-replay
                  ${CMAKE_INSTALL_SBINDIR}/spaceduel-server)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/spaceduel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${SPACEDUEL_ICON_SIZES})
  install(FILES ${spaceduel_icon_dir}/${size}x${size}/apps/spaceduel.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${spaceduel_icon_dir}/scalable/apps/spaceduel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${spaceduel_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${spaceduel_screenshots} DESTINATION ${CMAKE_INSTALL_DATADIR}/games/spaceduel/screenshots)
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
# The machine's trusted CAs, which a window checks a room server's wss:// proxy against.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)
include(CPack)
