# The show as a Linux program: the window's identity, the manual pages, the
# desktop entry and metadata, what `cmake --install` puts where, and the
# Debian package that `cpack -G DEB` makes of the same.
include(GNUInstallDirs)
find_program(GZIP gzip REQUIRED)
set(VANTREL_DIST_DIR ${CMAKE_BINARY_DIR}/dist)

# Where the show's packaging points people: the project's home and the scene
# pictures (docs/scenes in the repository, at this version's tag).
set(VANTREL_HOMEPAGE "https://github.com/vantrel/vantrel" CACHE STRING
    "The project's home page, for the metadata and the package")
set(VANTREL_SCREENSHOT_URL
    "https://raw.githubusercontent.com/vantrel/vantrel/v${PROJECT_VERSION}/docs/scenes"
    CACHE STRING "Where the metadata's screenshots (docs/scenes/*.png) are published")
set(VANTREL_MAINTAINER "Vantrel developers <vantrel@users.noreply.github.com>" CACHE STRING
    "The package's maintainer, as Name <address>")

# An installed copy finds its data set from wherever its programs lie now.
file(RELATIVE_PATH VANTREL_DATA_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/vantrel)
set_property(SOURCE shell/data_folder.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS VANTREL_DATA_FROM_BINDIR="${VANTREL_DATA_FROM_BINDIR}")

# The window's class and icon: the application id, and the generator's icon
# compiled into the program.
set_property(SOURCE platform/window_identity.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS VANTREL_APP_ID="${VANTREL_APP_ID}")
add_custom_command(
    OUTPUT ${VANTREL_DIST_DIR}/window_icon.cpp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${VANTREL_WINDOW_ICON} -DOUTPUT=${VANTREL_DIST_DIR}/window_icon.cpp
            -DNAME=windowIconPng -P ${CMAKE_SOURCE_DIR}/dist/embed_file.cmake
    DEPENDS ${VANTREL_WINDOW_ICON} vantrel_data ${CMAKE_SOURCE_DIR}/dist/embed_file.cmake
    COMMENT "Compiling in the window's icon"
    VERBATIM)
target_sources(vantrel_platform PRIVATE ${VANTREL_DIST_DIR}/window_icon.cpp)

# The manual pages, written from the programs' own option tables.
target_sources(vantrel-manual-pages PRIVATE ${CMAKE_SOURCE_DIR}/tools/capture_options.cpp)
target_compile_definitions(vantrel-manual-pages PRIVATE
    VANTREL_RELEASE_DATE="${VANTREL_RELEASE_DATE}")
set(VANTREL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(VANTREL_MAN_PAGES ${VANTREL_MAN_DIR}/vantrel.6 ${VANTREL_MAN_DIR}/vantrel-capture.6)
add_custom_command(
    OUTPUT ${VANTREL_MAN_PAGES} ${VANTREL_MAN_DIR}/vantrel.6.gz ${VANTREL_MAN_DIR}/vantrel-capture.6.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_MAN_DIR}
    COMMAND vantrel-manual-pages ${VANTREL_MAN_DIR}
    COMMAND ${GZIP} -9nkf ${VANTREL_MAN_PAGES}
    DEPENDS vantrel-manual-pages
    COMMENT "Writing the manual pages"
    VERBATIM)

# The desktop entry, the metadata and the package's changelog, named and
# dated once, here and at the top of CMakeLists.txt.
execute_process(COMMAND date -u -R -d "${VANTREL_RELEASE_DATE} 12:00:00"
    OUTPUT_VARIABLE VANTREL_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(dist/vantrel.desktop.in ${VANTREL_DIST_DIR}/${VANTREL_APP_ID}.desktop @ONLY)
configure_file(dist/vantrel.metainfo.xml.in ${VANTREL_DIST_DIR}/${VANTREL_APP_ID}.metainfo.xml @ONLY)
configure_file(dist/changelog.in ${VANTREL_DIST_DIR}/changelog @ONLY)
add_custom_command(
    OUTPUT ${VANTREL_DIST_DIR}/changelog.gz
    COMMAND ${GZIP} -9nkf ${VANTREL_DIST_DIR}/changelog
    DEPENDS ${VANTREL_DIST_DIR}/changelog
    VERBATIM)
add_custom_target(vantrel_dist_files ALL
    DEPENDS ${VANTREL_MAN_DIR}/vantrel.6.gz ${VANTREL_DIST_DIR}/changelog.gz)

install(TARGETS vantrel vantrel-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel/data)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
    FILES_MATCHING PATTERN "*.png")
install(FILES ${VANTREL_DIST_DIR}/${VANTREL_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VANTREL_DIST_DIR}/${VANTREL_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VANTREL_MAN_DIR}/vantrel.6.gz ${VANTREL_MAN_DIR}/vantrel-capture.6.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${VANTREL_DIST_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: what `cmake --install` installs, under /usr, its
# dependencies read from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_CONTACT "${VANTREL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANTREL_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running audiovisual show")
# Lines of the package's description, each under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
"Vantrel plays 171 seconds of animated OpenGL scenes drawn in step with one
piece of music: sprite fields, title cards, sphere-mapped meshes, a video
screen, spectrum bars, a scrolling greeting and the credits, all through a
screen-space glow, with black fades, a negative flash and letterbox bars.
It plays in a window of any size or full screen, scaled to fit.

A companion tool, vantrel-capture, records the show with its music to a
video file, or writes chosen frames as pictures.")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/dist/debian_games.cmake)
include(CPack)
