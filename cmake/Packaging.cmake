# `cpack -G DEB` in the build folder: a Debian package of what
# `cmake --install` installs (packaging/CMakeLists.txt). Its dependencies are
# read from the programs' linked libraries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME velm)
set(CPACK_PACKAGE_VENDOR "VELM")
set(CPACK_PACKAGE_CONTACT "VELM maintainers <maintainers@velm.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "visual-novel game engine, script compiler and resource packer")
set(CPACK_PACKAGE_DESCRIPTION
    "VELM plays visual-novel games from their folders (configuration, resource archives
and saves): pictures, sprites, typed Japanese text, choices, music, voices and
transitions, in a window or headless. It comes with velmc, the script compiler
and packer, and velm-pack, which builds resource archives, pictures, music and
the configuration file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(VELM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): a Debian package would list no dependencies")
endif()
include(CPack)
