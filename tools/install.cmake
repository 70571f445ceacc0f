# `cmake --install build --prefix DIR`: the game, its generated assets, and a
# desktop entry with its icon, in the usual places under DIR. The installed
# game finds its assets beside itself (bin/../share/laptap/assets).
include(GNUInstallDirs)

set(LAPTAP_INSTALLED_ASSETS ${CMAKE_INSTALL_DATADIR}/laptap/assets)
file(RELATIVE_PATH LAPTAP_ASSETS_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${LAPTAP_INSTALLED_ASSETS})
target_compile_definitions(laptap_game PRIVATE LAPTAP_ASSETS_FROM_BIN="${LAPTAP_ASSETS_FROM_BIN}")

install(TARGETS laptap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The icons go with the assets too: the game gives its window the same one.
install(DIRECTORY ${LAPTAP_ASSET_DIR}/ DESTINATION ${LAPTAP_INSTALLED_ASSETS}
  PATTERN ".stamp" EXCLUDE)
foreach(size 48 128 256)
  install(FILES ${LAPTAP_ASSET_DIR}/icons/laptap-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME laptap.png)
endforeach()

set(LAPTAP_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/laptap.desktop)
file(WRITE ${LAPTAP_DESKTOP_ENTRY} "[Desktop Entry]
Type=Application
Name=Lap Tap
GenericName=Arcade lap game
Comment=Hold the right half to speed up, the left half to brake, and dodge the traffic
Exec=laptap
Icon=laptap
StartupWMClass=laptap
Terminal=false
Categories=Game;ArcadeGame;
Keywords=racing;laps;arcade;
")
install(FILES ${LAPTAP_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
