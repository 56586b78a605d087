# The Debian package: `cmake --build --preset release --target package`
# writes build/release/vrowin_VERSION_ARCH.deb from the install() rules
# (the two programs, the launcher entry, the file types, the icon, the
# manual page, the bash completion and the technician's guide). Its
# dependencies are the packages that hold the libraries the programs link,
# as dpkg-shlibdeps finds them (dpkg-dev).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vrowin")
set(CPACK_PACKAGE_VENDOR "VROWIN")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion program of the VRO 8000 measurement recorder")
set(CPACK_PACKAGE_DESCRIPTION
    "vrowin reads recordings out of the VRO 8000 measurement recorder, shows them as \
graph and table, derives channels, exports and prints them, sets the recorder up, \
starts recordings, watches live values and updates its firmware. \
vro does the same from the command line.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "vrowin")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VROWIN developers <vrowin@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The file manager learns the recording, setup and firmware file types from
# the installed MIME description; the desktop's caches are its triggers'
# work (shared-mime-info, desktop-file-utils), not the package's.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, bash-completion")
include(CPack)
