# Run by CPack on its staging tree, before it makes the Debian package: a
# package in section games keeps its programs in /usr/games. From there they
# find the data set as from /usr/bin, in ../share/vantrel.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
file(GLOB programs ${usr}/bin/*)
file(MAKE_DIRECTORY ${usr}/games)
foreach(program ${programs})
    get_filename_component(name ${program} NAME)
    file(RENAME ${program} ${usr}/games/${name})
endforeach()
file(REMOVE_RECURSE ${usr}/bin)
