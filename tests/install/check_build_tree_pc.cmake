# Builds and runs the C99 consumer against the build tree itself, its flags from the build tree's
# zuzizi.pc: the header of the sources, the library of the build.
function(run output)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}${err}")
    endif()
    set(${output} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(flags ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${BUILD_DIR} pkg-config --cflags --libs zuzizi)
string(STRIP "${flags}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(libs ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${BUILD_DIR}
    pkg-config --variable=libdir zuzizi)
string(STRIP "${libs}" libdir)
set(program ${WORK_DIR}/c_consumer)
run(ignored ${C_COMPILER} -std=c99 -pedantic-errors -Wall -Wextra -Werror
    ${CMAKE_CURRENT_LIST_DIR}/c_consumer/main.c ${flags} -o ${program})
run(output ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${program})
if(NOT output STREQUAL "c consumer: FF = 11111111, gray(1011) = 1110, 76 functions, 13 constants\n")
    message(FATAL_ERROR "the build-tree consumer printed: ${output}")
endif()
