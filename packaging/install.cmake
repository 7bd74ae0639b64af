# What `cmake --install` puts where, and the Debian package made of it (`cpack -G DEB`, see
# tools/build-deb.sh). The programs on the path are `aquaprog` and `aquaprog-batch`; the companions
# that `aquaprog-batch` starts, the desktop launcher and the shipped model go into folders of their
# own, where core/program_files.h looks for them. Tests, benchmarks and tools are not installed.

set(AQ_APP_ID org.aquaprognosis.Aquaprognosis)
target_compile_definitions(aquaprog PRIVATE AQ_APP_ID="${AQ_APP_ID}")
set(AQ_HOME_PAGE "https://kelp-works.example/aquaprog/")  # the program's own home-page default
set(AQ_COMPANION_DIR ${CMAKE_INSTALL_LIBEXECDIR}/aquaprognosis)
set(AQ_DATA_DIR ${CMAKE_INSTALL_DATADIR}/aquaprognosis)
set(AQ_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${AQ_PACKAGING_OUT})

install(TARGETS aquaprog aquaprog-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS aquaprog-print aquaprog-batch-all RUNTIME DESTINATION ${AQ_COMPANION_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/models/win_model.ubj DESTINATION ${AQ_DATA_DIR})

# The launcher of the desktop entry starts the program in its data folder (the program works in the
# folder it starts in); it finds the program relative to itself.
file(RELATIVE_PATH AQ_LAUNCH_PROGRAM ${CMAKE_INSTALL_FULL_LIBEXECDIR}/aquaprognosis ${CMAKE_INSTALL_FULL_BINDIR}/aquaprog)
set(AQ_LAUNCHER ${CMAKE_INSTALL_FULL_LIBEXECDIR}/aquaprognosis/aquaprog-launch)
configure_file(packaging/aquaprog-launch.in ${AQ_PACKAGING_OUT}/aquaprog-launch @ONLY)
install(PROGRAMS ${AQ_PACKAGING_OUT}/aquaprog-launch DESTINATION ${AQ_COMPANION_DIR})
configure_file(packaging/aquaprognosis.desktop.in ${AQ_PACKAGING_OUT}/${AQ_APP_ID}.desktop @ONLY)
install(FILES ${AQ_PACKAGING_OUT}/${AQ_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon: the SVG, and PNG sizes rendered from it at build time.
install(FILES packaging/aquaprognosis.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${AQ_APP_ID}.svg)
add_executable(render_icon packaging/render_icon.cpp)
target_link_libraries(render_icon PRIVATE Qt6::Gui Qt6::Svg)
set(AQ_ICON_PNGS "")
foreach(size 16 24 32 48 64 128 256)
  set(png ${AQ_PACKAGING_OUT}/icons/${size}x${size}/${AQ_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AQ_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND render_icon ${CMAKE_SOURCE_DIR}/packaging/aquaprognosis.svg ${size} ${png}
    DEPENDS render_icon ${CMAKE_SOURCE_DIR}/packaging/aquaprognosis.svg VERBATIM)
  list(APPEND AQ_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# AppStream metadata. Its screenshot is packaging/screenshots/aquaprognosis.png (the main window,
# taken offscreen), published under the home page.
set(AQ_SHOT_WIDTH 1280)
set(AQ_SHOT_HEIGHT 800)
string(TIMESTAMP AQ_RELEASE_DATE "%Y-%m-%d" UTC)  # SOURCE_DATE_EPOCH, when set, makes it reproducible
configure_file(packaging/aquaprognosis.metainfo.xml.in ${AQ_PACKAGING_OUT}/${AQ_APP_ID}.metainfo.xml @ONLY)
install(FILES ${AQ_PACKAGING_OUT}/${AQ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages (compressed, as Debian wants them) and the bash completion of aquaprog-batch.
set(AQ_SHIPPED_MODEL ${CMAKE_INSTALL_FULL_DATADIR}/aquaprognosis/win_model.ubj)
set(AQ_MAN_PAGES "")
foreach(page aquaprog aquaprog-batch)
  configure_file(packaging/${page}.1 ${AQ_PACKAGING_OUT}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${AQ_PACKAGING_OUT}/${page}.1.gz
    COMMAND gzip -9nkf ${AQ_PACKAGING_OUT}/${page}.1
    DEPENDS ${AQ_PACKAGING_OUT}/${page}.1 VERBATIM)
  list(APPEND AQ_MAN_PAGES ${AQ_PACKAGING_OUT}/${page}.1.gz)
  install(FILES ${AQ_PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES packaging/aquaprog-batch.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME aquaprog-batch)

# The package's documents: its copyright and changelog, in the form Debian wants.
string(TIMESTAMP AQ_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(AQ_MAINTAINER "Aquaprognosis developers <aquaprognosis@kelp-works.example>")
configure_file(packaging/changelog.in ${AQ_PACKAGING_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${AQ_PACKAGING_OUT}/changelog.gz
  COMMAND gzip -9nkf ${AQ_PACKAGING_OUT}/changelog
  DEPENDS ${AQ_PACKAGING_OUT}/changelog VERBATIM)
set(AQ_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/aquaprognosis)
install(FILES packaging/copyright ${AQ_PACKAGING_OUT}/changelog.gz DESTINATION ${AQ_DOC_DIR})
add_custom_target(packaging_files ALL DEPENDS ${AQ_ICON_PNGS} ${AQ_MAN_PAGES} ${AQ_PACKAGING_OUT}/changelog.gz)

# The Debian package.
set(CPACK_PACKAGE_NAME aquaprognosis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Aquaprognosis developers")
set(CPACK_PACKAGE_CONTACT ${AQ_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "forecasts for Japanese motorboat races (kyotei)")
set(CPACK_PACKAGE_DESCRIPTION "Aquaprognosis reads the official files of a Japanese motorboat race day
(the race entry, results and racer statistics files, plain or as LZH archives)
and shows, for every race of every venue, the race card, a forecast with
marks, picks and a verdict, and the results beside the forecast. It writes
forecast files and a check report, fetches the day's official files, and
gives a second opinion learned from past races.
.
The command aquaprog-batch does the same file work without windows.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${AQ_HOME_PAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not say: the fonts the forecast sheets are laid out in, and the Japanese
# texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
include(CPack)
