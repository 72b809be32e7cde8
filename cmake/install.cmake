# Install rules: the shared library with its SONAME links, the public C header and its header-only
# C++ interface, the calculator, an exported CMake package (zuzizi::zuzizi), a pkg-config file and
# the manual pages. Consumers see only the shared library: the internal static library is linked
# into it privately and is never exported.
# Each file belongs to one component, the unit of the binary packages: `lib` the runtime library,
# `dev` what building against it needs, `cli` the calculator.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZUZIZI_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zuzizi
    CACHE STRING "Where the CMake package files are installed, relative to the prefix")

install(TARGETS zuzizi EXPORT zuzizi-targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/zuzizi/zuzizi.h
    ${PROJECT_SOURCE_DIR}/include/zuzizi/zuzizi.hpp
    ${ZUZIZI_GENERATED_INCLUDE_DIR}/zuzizi/zuzizi_version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zuzizi COMPONENT dev)

# The calculator finds the library next to it in the same prefix, wherever the prefix is moved.
if(TARGET zuzizi_cli)
    file(RELATIVE_PATH ZUZIZI_BIN_TO_LIB
        ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(zuzizi_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${ZUZIZI_BIN_TO_LIB}")
    install(TARGETS zuzizi_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
endif()

install(EXPORT zuzizi-targets NAMESPACE zuzizi:: DESTINATION ${ZUZIZI_INSTALL_CMAKEDIR}
    COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zuzizi-config.cmake.in
    ${PROJECT_BINARY_DIR}/zuzizi-config.cmake
    INSTALL_DESTINATION ${ZUZIZI_INSTALL_CMAKEDIR})
# The interface is plain C with a stable ABI within one major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zuzizi-config-version.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zuzizi-config.cmake
    ${PROJECT_BINARY_DIR}/zuzizi-config-version.cmake
    DESTINATION ${ZUZIZI_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: plain paths under the prefix the files are installed into, known only when they are
# installed (cmake --install --prefix, CPack's /usr), so the file is written then. Absolute
# install directories are written as given.
set(ZUZIZI_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(ZUZIZI_PC_PREFIX "@ZUZIZI_PC_INSTALL_PREFIX@")
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
    set(ZUZIZI_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
else()
    set(ZUZIZI_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
    set(ZUZIZI_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
else()
    set(ZUZIZI_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(ZUZIZI_PC_EXTRA_CFLAGS "")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zuzizi.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/zuzizi.pc.install @ONLY)
install(CODE "
    set(ZUZIZI_PC_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/pkgconfig/zuzizi.pc.install\"
        \"${PROJECT_BINARY_DIR}/pkgconfig/zuzizi.pc\" @ONLY)
" COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/zuzizi.pc DESTINATION ${ZUZIZI_PC_DIR}
    COMPONENT dev)

# The zuzizi.pc of the build tree serves a consumer of the build itself
# (PKG_CONFIG_PATH=build/release): the source tree's headers, the generated version header and
# the built library.
set(ZUZIZI_PC_PREFIX ${PROJECT_BINARY_DIR})
set(ZUZIZI_PC_LIBDIR "$<TARGET_FILE_DIR:zuzizi>")
set(ZUZIZI_PC_INCLUDEDIR ${PROJECT_SOURCE_DIR}/include)
set(ZUZIZI_PC_EXTRA_CFLAGS " -I${ZUZIZI_GENERATED_INCLUDE_DIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zuzizi.pc.in ${PROJECT_BINARY_DIR}/zuzizi.pc.build
    @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/zuzizi.pc INPUT ${PROJECT_BINARY_DIR}/zuzizi.pc.build)

# Manual pages, compressed at build time as Debian installs them: zuzizi(1) with the calculator,
# zuzizi(3) and zuzizi-workspace(5) with the development files. -n keeps the name and time out of
# the archive, so that the same page gives the same bytes.
# zuzizi(3) lists the status codes from the catalogue qvGetStatusText reads, so the two agree.
set(ZUZIZI_STATUS_TEXTS ${PROJECT_SOURCE_DIR}/src/api/status_texts.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUZIZI_STATUS_TEXTS}
    ${PROJECT_SOURCE_DIR}/man/zuzizi.1.in ${PROJECT_SOURCE_DIR}/man/zuzizi.3.in
    ${PROJECT_SOURCE_DIR}/man/zuzizi-workspace.5.in)
file(STRINGS ${ZUZIZI_STATUS_TEXTS} status_lines REGEX "^ZUZIZI_STATUS\\(")
set(ZUZIZI_MAN_STATUS_CODES "")
foreach(line IN LISTS status_lines)
    if(NOT line MATCHES "^ZUZIZI_STATUS\\(([0-9]+), ([A-Z_0-9]+), \"(.*)\"\\)$")
        message(FATAL_ERROR "unreadable status line in ${ZUZIZI_STATUS_TEXTS}: ${line}")
    endif()
    set(code ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    string(REPLACE "\\\"" "\"" text "${CMAKE_MATCH_3}")
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "'" "\\(aq" text "${text}")
    string(APPEND ZUZIZI_MAN_STATUS_CODES ".TP\n.BR ${code} \" ${name}\"\n${text}\n")
endforeach()
string(REGEX REPLACE "\n$" "" ZUZIZI_MAN_STATUS_CODES "${ZUZIZI_MAN_STATUS_CODES}")
configure_file(${PROJECT_SOURCE_DIR}/man/zuzizi.3.in ${PROJECT_BINARY_DIR}/man/zuzizi.3 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/zuzizi-workspace.5.in
    ${PROJECT_BINARY_DIR}/man/zuzizi-workspace.5 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/zuzizi.1.in ${PROJECT_BINARY_DIR}/man/zuzizi.1 @ONLY)

find_program(ZUZIZI_GZIP gzip REQUIRED)
set(ZUZIZI_MAN_PAGES "")
foreach(page IN ITEMS zuzizi.1 zuzizi.3 zuzizi-workspace.5)
    set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${ZUZIZI_GZIP} -9nc ${PROJECT_BINARY_DIR}/man/${page} > ${compressed}
        DEPENDS ${PROJECT_BINARY_DIR}/man/${page} VERBATIM)
    list(APPEND ZUZIZI_MAN_PAGES ${compressed})
endforeach()
add_custom_target(zuzizi_man_pages ALL DEPENDS ${ZUZIZI_MAN_PAGES})
if(TARGET zuzizi_cli)
    install(FILES ${PROJECT_BINARY_DIR}/man/zuzizi.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
endif()
install(FILES ${PROJECT_BINARY_DIR}/man/zuzizi.3.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT dev)
# The workspace text format, with the development files beside zuzizi(3).
install(FILES ${PROJECT_BINARY_DIR}/man/zuzizi-workspace.5.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT dev)
