# Builds the Debian packages of a build tree with CPack, checks their control fields and contents,
# unpacks them into a scratch root (nothing is installed on the system), builds and runs the
# consumers and the calculator from that root with check_install.cmake, and runs lintian on them:
# an error fails, warnings are printed.
#
#   cmake -DCPACK=... -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=... -DLIBDIR=...
#         <check_install.cmake's variables> -P check_debian.cmake
cmake_minimum_required(VERSION 3.25)
set(source_dir ${CMAKE_CURRENT_LIST_DIR})

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
    message("SKIPPED: dpkg-deb is not installed, so no Debian package can be built or unpacked")
    return()
endif()
find_program(LINTIAN lintian REQUIRED)

function(run out_var)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${command}\n${output}\n${errors}")
    endif()
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

# Fails unless the field `field` of package `deb` matches `pattern`.
function(expect_field deb field pattern)
    run(value ${DPKG_DEB} --field ${deb} ${field})
    if(NOT value MATCHES "${pattern}")
        get_filename_component(name ${deb} NAME)
        message(FATAL_ERROR "${name}: ${field} is '${value}', which does not match '${pattern}'")
    endif()
endfunction()

# Fails unless the file list of `deb` holds every path of `present` and none of `absent`.
function(expect_files deb present absent)
    run(listing ${DPKG_DEB} --contents ${deb})
    get_filename_component(name ${deb} NAME)
    foreach(path IN LISTS present)
        if(NOT listing MATCHES " \\./${path}( |\n)")
            message(FATAL_ERROR "${name} lacks ${path}:\n${listing}")
        endif()
    endforeach()
    foreach(path IN LISTS absent)
        if(listing MATCHES " \\./${path}( |\n)")
            message(FATAL_ERROR "${name} holds ${path}, which belongs to another package")
        endif()
    endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(packages ${WORK_DIR}/packages)
run(ignored ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${packages})
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
    OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+" major ${VERSION})
string(REPLACE "." "\\." version_pattern ${VERSION})
set(lib ${packages}/libzuzizi0_${VERSION}_${arch}.deb)
set(dev ${packages}/libzuzizi-dev_${VERSION}_${arch}.deb)
set(cli ${packages}/zuzizi_${VERSION}_${arch}.deb)
foreach(deb IN ITEMS ${lib} ${dev} ${cli})
    if(NOT EXISTS ${deb})
        file(GLOB made ${packages}/*.deb)
        message(FATAL_ERROR "no ${deb}; CPack made: ${made}")
    endif()
endforeach()

# The runtime library alone with its SONAME link; programs built against it get a dependency on
# this version or later through the shlibs file.
set(so usr/${LIBDIR}/libzuzizi.so)
expect_files(${lib} "${so}.${major};${so}.${VERSION};usr/share/doc/libzuzizi0/copyright"
    "${so};usr/include/zuzizi/zuzizi.h;usr/bin/zuzizi")
run(control ${DPKG_DEB} --info ${lib} shlibs)
if(NOT control MATCHES "^libzuzizi ${major} libzuzizi0 \\(>= ${version_pattern}\\)\n$")
    message(FATAL_ERROR "libzuzizi0's shlibs file reads '${control}'")
endif()
# The symbols file is the checked-in one, which the exports test keeps in step with the library.
run(control ${DPKG_DEB} --info ${lib} symbols)
file(READ ${SOURCE_DIR}/cmake/debian/libzuzizi0.symbols expected_symbols)
if(NOT control STREQUAL expected_symbols)
    message(FATAL_ERROR "libzuzizi0's symbols file reads\n${control}\ninstead of\n${expected_symbols}")
endif()
expect_field(${lib} Depends "(^|, )libc6 ")
expect_field(${lib} Section "^libs\n$")

set(dev_files ${so} usr/include/zuzizi/zuzizi.h usr/include/zuzizi/zuzizi.hpp
    usr/include/zuzizi/zuzizi_version.h
    usr/${LIBDIR}/pkgconfig/zuzizi.pc
    usr/${LIBDIR}/cmake/zuzizi/zuzizi-config.cmake usr/share/man/man3/zuzizi.3.gz)
expect_files(${dev} "${dev_files}" "${so}.${major};usr/bin/zuzizi")
expect_field(${dev} Depends "^libzuzizi0 \\(= ${version_pattern}\\)\n$")

if(CALCULATOR)
    set(cli_files usr/bin/zuzizi usr/share/man/man1/zuzizi.1.gz usr/share/doc/zuzizi/copyright)
    expect_files(${cli} "${cli_files}" "${so}.${major};${so}")
    # Computed by dpkg-shlibdeps from the calculator's ELF file, the library's among them.
    # The version is that of the newest export it calls, from the symbols file: this one at most.
    run(depends ${DPKG_DEB} --field ${cli} Depends)
    if(NOT depends MATCHES "(^|, )libzuzizi0 \\(>= ([0-9.]+)\\)(,|\n)" OR
            CMAKE_MATCH_2 VERSION_GREATER VERSION)
        message(FATAL_ERROR "zuzizi depends on '${depends}'")
    endif()
    expect_field(${cli} Depends "(^|, )libc6 \\(>= ")
endif()

set(root ${WORK_DIR}/root)
foreach(deb IN ITEMS ${lib} ${dev} ${cli})
    run(ignored ${DPKG_DEB} --extract ${deb} ${root})
endforeach()
# Every package names the MIT licence (Debian's "Expat") and carries its text.
file(READ ${source_dir}/../../LICENSE license)
string(REGEX REPLACE ".*(Permission is hereby granted[^\n]*).*" "\\1" first_line "${license}")
foreach(package IN ITEMS libzuzizi0 libzuzizi-dev zuzizi)
    if(package STREQUAL "zuzizi" AND NOT CALCULATOR)
        continue()
    endif()
    file(READ ${root}/usr/share/doc/${package}/copyright copyright)
    if(NOT copyright MATCHES "\nLicense: Expat\n" OR NOT copyright MATCHES "\n ${first_line}\n"
       OR NOT copyright MATCHES "Copyright: 2026 The QV-Zuzizi developers\n")
        message(FATAL_ERROR "${package}'s copyright file does not give the MIT licence:\n${copyright}")
    endif()
endforeach()
# The changelog, written from CHANGELOG.md, opens with this version.
find_program(GZIP gzip REQUIRED)
run(changelog ${GZIP} -dc ${root}/usr/share/doc/libzuzizi0/changelog.gz)
if(NOT changelog MATCHES "^zuzizi \\(${version_pattern}\\) unstable; urgency=medium\n")
    message(FATAL_ERROR "the changelog does not open with version ${VERSION}: is it in "
        "CHANGELOG.md?\n${changelog}")
endif()
run(ignored ${CMAKE_COMMAND} -DPREFIX=${root}/usr -DPC_PREFIX=/usr -DWORK_DIR=${WORK_DIR}/consumers
    -DBUILD_DIR=${BUILD_DIR} -DCONFIG=${CONFIG} -DVERSION=${VERSION} -DLIBDIR=${LIBDIR}
    -DINCLUDEDIR=${INCLUDEDIR} -DBINDIR=${BINDIR} -DCALCULATOR=${CALCULATOR}
    -DC_COMPILER=${C_COMPILER} -DCXX_COMPILER=${CXX_COMPILER} -DGENERATOR=${GENERATOR}
    -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)

# lintian exits nonzero on an error; warnings and information tags are shown and tolerated,
# except the one the symbols file answers.
execute_process(COMMAND ${LINTIAN} --fail-on error --display-info --tag-display-limit 0
    ${lib} ${dev} ${cli} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("lintian:\n${output}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian found errors (${result}):\n${output}${errors}")
endif()
if(output MATCHES "no-symbols-control-file")
    message(FATAL_ERROR "lintian finds no symbols file in libzuzizi0")
endif()
