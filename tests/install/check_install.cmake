# Installs the build tree into a fresh prefix and builds and runs three consumers against it: a C++
# program through find_package(zuzizi), and a C99 and a C++17 program through pkg-config. Given
# PREFIX, checks that tree (unpacked packages, say) instead of installing one.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONFIG=... -DVERSION=... -DLIBDIR=... -DINCLUDEDIR=...
#         -DBINDIR=... -DCALCULATOR=<file name or empty> -DC_COMPILER=... -DCXX_COMPILER=...
#         -DGENERATOR=... [-DPREFIX=...] -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

set(source_dir ${CMAKE_CURRENT_LIST_DIR})
if(DEFINED PREFIX)
    set(prefix ${PREFIX})
else()
    set(prefix ${WORK_DIR}/prefix)
endif()

# Runs a command, stops the test with its output when it fails, and leaves its standard output in
# the variable `out_var`.
function(run out_var)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${result}): ${command}\n${output}\n${errors}")
    endif()
    set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

function(expect_output what actual expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${what} printed\n'${actual}'\ninstead of\n'${expected}'")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
if(NOT DEFINED PREFIX)
    run(ignored ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})
endif()

# The library with both links of its SONAME, the public headers and the package files; no
# internal library or header.
string(REGEX MATCH "^[0-9]+" major ${VERSION})
foreach(file IN ITEMS
        ${LIBDIR}/libzuzizi.so ${LIBDIR}/libzuzizi.so.${major} ${LIBDIR}/libzuzizi.so.${VERSION}
        ${INCLUDEDIR}/zuzizi/zuzizi.h ${INCLUDEDIR}/zuzizi/zuzizi.hpp
        ${INCLUDEDIR}/zuzizi/zuzizi_version.h ${LIBDIR}/pkgconfig/zuzizi.pc
        ${LIBDIR}/cmake/zuzizi/zuzizi-config.cmake
        ${LIBDIR}/cmake/zuzizi/zuzizi-config-version.cmake)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
foreach(link IN ITEMS libzuzizi.so libzuzizi.so.${major})
    if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/${link})
        message(FATAL_ERROR "${link} is not a symbolic link")
    endif()
endforeach()
file(GLOB_RECURSE headers RELATIVE ${prefix}/${INCLUDEDIR} ${prefix}/${INCLUDEDIR}/*)
list(SORT headers)
expect_output("the include directory" "${headers}"
    "zuzizi/zuzizi.h;zuzizi/zuzizi.hpp;zuzizi/zuzizi_version.h")
file(GLOB internal ${prefix}/${LIBDIR}/*.a)
file(GLOB target_files ${prefix}/${LIBDIR}/cmake/zuzizi/zuzizi-targets*.cmake)
foreach(target_file IN LISTS target_files)
    file(READ ${target_file} targets)
    if(targets MATCHES "zuzizi_core|${BUILD_DIR}")
        message(FATAL_ERROR "${target_file} refers to the build tree or an internal target")
    endif()
endforeach()
if(internal)
    message(FATAL_ERROR "internal archives installed: ${internal}")
endif()

# The CMake package names the MIT licence.
file(READ ${prefix}/${LIBDIR}/cmake/zuzizi/zuzizi-config.cmake config_file)
if(NOT config_file MATCHES "MIT licence")
    message(FATAL_ERROR "zuzizi-config.cmake does not name the licence")
endif()

# C++ through the CMake package, with the version the package must accept.
set(cxx_build ${WORK_DIR}/cxx_consumer)
run(ignored ${CMAKE_COMMAND} -S ${source_dir}/cxx_consumer -B ${cxx_build} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_PREFIX_PATH=${prefix} -DZUZIZI_REQUIRED_VERSION=${major})
run(ignored ${CMAKE_COMMAND} --build ${cxx_build} --config ${CONFIG})
file(GLOB_RECURSE cxx_program ${cxx_build}/cxx_consumer)
run(output ${cxx_program})
expect_output("the C++ consumer" "${output}" "c++ consumer: b = 4.5, r = 5, s = 15\n")

# The next major version is not this one.
math(EXPR next_major "${major} + 1")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${source_dir}/cxx_consumer -B ${WORK_DIR}/cxx_next
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DZUZIZI_REQUIRED_VERSION=${next_major}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(result EQUAL 0)
    message(FATAL_ERROR "find_package(zuzizi ${next_major}) accepted version ${VERSION}")
endif()

# zuzizi.pc names the prefix it was installed for (PC_PREFIX: /usr for packages) in plain
# paths, without "${pcfiledir}" or "..".
if(NOT DEFINED PC_PREFIX)
    set(PC_PREFIX ${prefix})
endif()
file(READ ${prefix}/${LIBDIR}/pkgconfig/zuzizi.pc pc_file)
if(NOT pc_file MATCHES "^prefix=${PC_PREFIX}\n" OR pc_file MATCHES "pcfiledir|/\\.\\.")
    message(FATAL_ERROR "zuzizi.pc is not written for ${PC_PREFIX} in plain paths:\n${pc_file}")
endif()
run(pc_include ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
    pkg-config --variable=includedir zuzizi)
expect_output("pkg-config's includedir" "${pc_include}" "${PC_PREFIX}/${INCLUDEDIR}\n")

# C99 through pkg-config, the library found at run time through LD_LIBRARY_PATH; the prefix is
# the tree's own, which is another one than the file's for unpacked packages.
run(flags ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
    pkg-config --define-variable=prefix=${prefix} --cflags --libs zuzizi)
separate_arguments(flags UNIX_COMMAND "${flags}")
set(c_program ${WORK_DIR}/c_consumer)
run(ignored ${C_COMPILER} -std=c99 -pedantic-errors -Wall -Wextra -Werror
    ${source_dir}/c_consumer/main.c ${flags} -o ${c_program})
run(output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${c_program})
expect_output("the C consumer" "${output}"
    "c consumer: FF = 11111111, gray(1011) = 1110, 76 functions, 13 constants\n")

# C++17 through pkg-config, with the header-only interface.
set(cxx_program ${WORK_DIR}/cxx_pkgconfig_consumer)
run(ignored ${CXX_COMPILER} -std=c++17 -pedantic-errors -Wall -Wextra -Werror
    ${source_dir}/cxx_pkgconfig_consumer/main.cpp ${flags} -pthread -o ${cxx_program})
run(output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${LIBDIR} ${cxx_program})
expect_output("the C++ pkg-config consumer" "${output}"
    "c++ pkg-config consumer: r = 12, error 1027: Division by zero.\n")

# The installed calculator finds the installed library by itself.
if(CALCULATOR)
    # Called directly: a function's arguments would split the statements at ";".
    execute_process(COMMAND ${prefix}/${BINDIR}/${CALCULATOR} "a = 2; b = a^2 + sin(30)"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT output MATCHES "(^|\n)b = 4\\.5\n")
        message(FATAL_ERROR "the installed calculator failed (${result}):\n${output}${errors}")
    endif()
endif()
