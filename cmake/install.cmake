# Install rules: the shared library with its SONAME links, the public header, the calculator, an
# exported CMake package (zuzizi::zuzizi) and a pkg-config file. Consumers see only the shared
# library: the internal static library is linked into it privately and is never exported.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZUZIZI_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zuzizi
    CACHE STRING "Where the CMake package files are installed, relative to the prefix")

install(TARGETS zuzizi EXPORT zuzizi-targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/zuzizi/zuzizi.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zuzizi)

# The calculator finds the library next to it in the same prefix, wherever the prefix is moved.
if(TARGET zuzizi_cli)
    file(RELATIVE_PATH ZUZIZI_BIN_TO_LIB
        ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(zuzizi_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${ZUZIZI_BIN_TO_LIB}")
    install(TARGETS zuzizi_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT zuzizi-targets NAMESPACE zuzizi:: DESTINATION ${ZUZIZI_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zuzizi-config.cmake.in
    ${PROJECT_BINARY_DIR}/zuzizi-config.cmake
    INSTALL_DESTINATION ${ZUZIZI_INSTALL_CMAKEDIR})
# The interface is plain C with a stable ABI within one major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zuzizi-config-version.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zuzizi-config.cmake
    ${PROJECT_BINARY_DIR}/zuzizi-config-version.cmake
    DESTINATION ${ZUZIZI_INSTALL_CMAKEDIR})

# pkg-config: paths relative to the .pc file, so that an install into any prefix (cmake --install
# --prefix, DESTDIR) stays usable; absolute install directories are written as given.
set(ZUZIZI_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
    set(ZUZIZI_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(ZUZIZI_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
    set(ZUZIZI_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
    file(RELATIVE_PATH ZUZIZI_PC_TO_PREFIX /prefix/${ZUZIZI_PC_DIR} /prefix)
    string(REGEX REPLACE "/$" "" ZUZIZI_PC_TO_PREFIX "${ZUZIZI_PC_TO_PREFIX}")
    set(ZUZIZI_PC_PREFIX "\${pcfiledir}/${ZUZIZI_PC_TO_PREFIX}")
    set(ZUZIZI_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(ZUZIZI_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zuzizi.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/zuzizi.pc
    @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/zuzizi.pc DESTINATION ${ZUZIZI_PC_DIR})

# The zuzizi.pc of the build tree serves a consumer of the build itself
# (PKG_CONFIG_PATH=build/release): the source tree's header and the built library.
set(ZUZIZI_PC_PREFIX ${PROJECT_BINARY_DIR})
set(ZUZIZI_PC_LIBDIR "$<TARGET_FILE_DIR:zuzizi>")
set(ZUZIZI_PC_INCLUDEDIR ${PROJECT_SOURCE_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zuzizi.pc.in ${PROJECT_BINARY_DIR}/zuzizi.pc.build
    @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/zuzizi.pc INPUT ${PROJECT_BINARY_DIR}/zuzizi.pc.build)
