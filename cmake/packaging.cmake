# The Debian package (make deb: cpack -G DEB in a build configured for the prefix /usr). One
# package holds the tool, the libraries, their headers and package files, the manual page and the
# completion; its scripts register the library in the machine-wide registry and take it out again.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration store for instrument drivers")
set(CPACK_PACKAGE_DESCRIPTION
  "Keeps hardware assets, software modules, published APIs, sessions, driver sessions and logical names in a schema-validated XML store file; the corvane tool shows, checks and edits stores and resolves logical names as a driver loader does.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The runtime libraries the build links (libxml2, ICU, ACLs, SQLite, the HTTP server of serve) and
# the C++ runtime.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libxml2, libicu72, libacl1, libsqlite3-0, libcpp-httplib0.11")
# The completion loads by itself where bash-completion runs; without it the script can be sourced.
# serve --open starts the browser with xdg-open; the Python package needs the interpreter it was
# built for, and its bridge PyVISA.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, man-db, xdg-utils, python3 (>= 3.11), python3-pyvisa")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
  ${CMAKE_CURRENT_LIST_DIR}/debian/prerm
  ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
