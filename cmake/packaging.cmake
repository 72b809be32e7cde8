# Debian binary packages through CPack: libzuzizi0 (the shared library), libzuzizi-dev (header,
# unversioned link, CMake and pkg-config files, zuzizi(3)) and zuzizi (the calculator, zuzizi(1)).
# `cpack -G DEB` in a build tree writes the three .deb files; scripts/package.sh builds a tree for
# it.
set(ZUZIZI_DEB_MAINTAINER "QV-Zuzizi developers <dev@qv-zuzizi.invalid>")
set(ZUZIZI_DEB_VERSION ${PROJECT_VERSION})
set(ZUZIZI_DEB_DIR ${PROJECT_BINARY_DIR}/deb)
string(TIMESTAMP ZUZIZI_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# The documentation every package carries: its copyright file and the changelog, compressed.
# The copyright file holds the licence of LICENSE from its permission notice on, each line
# indented by one blank and an empty line written " .", as the machine-readable format wants.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(ZUZIZI_DEB_LICENSE_TEXT "")
set(in_notice FALSE)
foreach(line IN LISTS license_lines)
    if(line MATCHES "^Permission is hereby granted")
        set(in_notice TRUE)
    endif()
    if(NOT in_notice)
        continue()
    endif()
    if(line STREQUAL "")
        set(line ".")
    endif()
    string(APPEND ZUZIZI_DEB_LICENSE_TEXT " ${line}\n")
endforeach()
string(REGEX REPLACE "\\n$" "" ZUZIZI_DEB_LICENSE_TEXT "${ZUZIZI_DEB_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${ZUZIZI_DEB_DIR}/copyright @ONLY)
# The changelog is CHANGELOG.md's, rewritten in Debian's format; an entry not yet released is
# dated at configure time.
add_custom_command(OUTPUT ${ZUZIZI_DEB_DIR}/changelog
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md
        -DOUTPUT=${ZUZIZI_DEB_DIR}/changelog -DPACKAGE=zuzizi
        "-DMAINTAINER=${ZUZIZI_DEB_MAINTAINER}" "-DDATE=${ZUZIZI_DEB_DATE}"
        -P ${PROJECT_SOURCE_DIR}/cmake/debian/changelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian/changelog.cmake
    VERBATIM)
add_custom_command(OUTPUT ${ZUZIZI_DEB_DIR}/changelog.gz
    COMMAND ${ZUZIZI_GZIP} -9nc ${ZUZIZI_DEB_DIR}/changelog > ${ZUZIZI_DEB_DIR}/changelog.gz
    DEPENDS ${ZUZIZI_DEB_DIR}/changelog VERBATIM)
add_custom_target(zuzizi_deb_docs ALL DEPENDS ${ZUZIZI_DEB_DIR}/changelog.gz)

set(ZUZIZI_DEB_PACKAGES lib libzuzizi0 dev libzuzizi-dev)
if(TARGET zuzizi_cli)
    list(APPEND ZUZIZI_DEB_PACKAGES cli zuzizi)
endif()
set(components "")
while(ZUZIZI_DEB_PACKAGES)
    list(POP_FRONT ZUZIZI_DEB_PACKAGES component package)
    list(APPEND components ${component})
    install(FILES ${ZUZIZI_DEB_DIR}/copyright ${ZUZIZI_DEB_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component}
        EXCLUDE_FROM_ALL)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endwhile()

# Programs linked against the library depend on libzuzizi0 of this version or later: the interface
# only grows within one SONAME. The same line, and the symbols file below, let dpkg-shlibdeps
# compute the calculator's own dependency on the library: it finds the library under a root that
# holds these files.
string(REGEX MATCH "^[0-9]+" ZUZIZI_SOVERSION ${PROJECT_VERSION})
file(WRITE ${ZUZIZI_DEB_DIR}/control/shlibs
    "libzuzizi ${ZUZIZI_SOVERSION} libzuzizi0 (>= ${ZUZIZI_DEB_VERSION})\n")
# The ldconfig trigger replaces the maintainer scripts that would call ldconfig: given scripts of
# its own, CPack writes none, and these do nothing (the lintian override says why they exist).
file(WRITE ${ZUZIZI_DEB_DIR}/control/triggers "activate-noawait ldconfig\n")
foreach(script IN ITEMS postinst postrm)
    file(WRITE ${ZUZIZI_DEB_DIR}/control/${script} "#!/bin/sh\nset -e\nexit 0\n")
endforeach()
# The symbols file gives each export the version that introduced it, so that a dependent package
# needs only the release of the newest symbol it uses; scripts/update-symbols.sh keeps it in step
# with the exports, and a test fails when it is not.
set(ZUZIZI_SYMBOLS_FILE ${PROJECT_SOURCE_DIR}/cmake/debian/libzuzizi0.symbols)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUZIZI_SYMBOLS_FILE})
configure_file(${ZUZIZI_SYMBOLS_FILE} ${ZUZIZI_DEB_DIR}/control/symbols COPYONLY)
file(COPY ${ZUZIZI_DEB_DIR}/control/shlibs ${ZUZIZI_DEB_DIR}/control/symbols
    DESTINATION ${ZUZIZI_DEB_DIR}/shlibs-root/DEBIAN)
set(ZUZIZI_SHLIBS_LIBRARY ${ZUZIZI_DEB_DIR}/shlibs-root/lib/libzuzizi.so.${ZUZIZI_SOVERSION})
add_custom_command(OUTPUT ${ZUZIZI_SHLIBS_LIBRARY}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zuzizi> ${ZUZIZI_SHLIBS_LIBRARY}
    DEPENDS zuzizi VERBATIM)
add_custom_target(zuzizi_shlibs_root ALL DEPENDS ${ZUZIZI_SHLIBS_LIBRARY})

file(WRITE ${ZUZIZI_DEB_DIR}/lintian/libzuzizi0
    "# The ldconfig trigger does the work; the scripts only stop CPack from calling ldconfig.\n"
    "libzuzizi0: maintainer-script-empty [postinst]\n"
    "libzuzizi0: maintainer-script-empty [postrm]\n")
install(FILES ${ZUZIZI_DEB_DIR}/lintian/libzuzizi0
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT lib EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuzizi)
set(CPACK_PACKAGE_VENDOR "QV-Zuzizi developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${ZUZIZI_DEB_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZUZIZI_DEB_MAINTAINER})
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZUZIZI_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE zuzizi)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ZUZIZI_DEB_DIR}/shlibs-root/lib)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${ZUZIZI_DEB_DIR}/control/shlibs
    ${ZUZIZI_DEB_DIR}/control/symbols ${ZUZIZI_DEB_DIR}/control/triggers ${ZUZIZI_DEB_DIR}/control/postinst
    ${ZUZIZI_DEB_DIR}/control/postrm)
set(CPACK_COMPONENT_LIB_DESCRIPTION
    "mathematical expression library\n"
    "QV-Zuzizi evaluates packs of statements (name = expression) in double\n"
    "precision, with user functions and constants, 76 built-in functions (gamma,\n"
    "beta, Bessel, exponential and Fresnel integrals among them), numerical\n"
    "derivatives and integrals, and numeral conversion between bases and Gray\n"
    "code. Evaluation runs on a worker thread that reports through a callback.\n"
    "\n"
    "This package holds the shared library.")
string(REPLACE ";" "" CPACK_COMPONENT_LIB_DESCRIPTION "${CPACK_COMPONENT_LIB_DESCRIPTION}")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libzuzizi0 (= ${ZUZIZI_DEB_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "mathematical expression library - development files\n"
    "QV-Zuzizi evaluates packs of statements (name = expression) in double\n"
    "precision through a plain C interface.\n"
    "\n"
    "This package holds the header, the CMake package (find_package(zuzizi)),\n"
    "the pkg-config file and the zuzizi(3) manual page.")
string(REPLACE ";" "" CPACK_COMPONENT_DEV_DESCRIPTION "${CPACK_COMPONENT_DEV_DESCRIPTION}")

set(CPACK_DEBIAN_CLI_PACKAGE_SECTION math)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "command-line calculator of the QV-Zuzizi library\n"
    "zuzizi evaluates statements given as an argument, in a file or in an\n"
    "interactive session, with user functions, derivatives and integrals; it\n"
    "lists the built-in catalogue, converts numerals between bases and Gray\n"
    "code and plots functions as SVG.")
string(REPLACE ";" "" CPACK_COMPONENT_CLI_DESCRIPTION "${CPACK_COMPONENT_CLI_DESCRIPTION}")

include(CPack)
