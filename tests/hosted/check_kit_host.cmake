# Installs the kit (this tree's module, and the other architecture's when
# OTHER_TREE was built) into a fresh prefix, builds the host project of
# tests/kit_host against it with find_package(Grafolin), checks that the host
# imports every export (IMPORTED_NAMES) from Grafolin.dll, and runs it under
# Wine; then builds the same host with the flags pkg-config gives from the
# kit's grafolin.pc, checks its imports and runs it too. A host configured
# for another system must be refused.
cmake_minimum_required(VERSION 3.20)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
run(${CMAKE_COMMAND} --install ${BUILD_TREE} --prefix ${WORK}/prefix)
if(OTHER_TREE AND EXISTS ${OTHER_TREE}/bin/Grafolin.dll)
  run(${CMAKE_COMMAND} --install ${OTHER_TREE} --prefix ${WORK}/prefix)
  message(STATUS "the kit holds both modules")
endif()
run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK}/build --toolchain ${TOOLCHAIN}
    -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/build)

function(check_imports host)
  run(${OBJDUMP} -p ${host})
  foreach(name IN LISTS IMPORTED_NAMES)
    string(FIND "${run_output}" " ${name}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${host} does not import ${name} from Grafolin.dll")
    endif()
  endforeach()
endfunction()

function(run_host host)
  get_filename_component(folder ${host} DIRECTORY)
  file(COPY ${WORK}/prefix/${ARCH}/bin/Grafolin.dll DESTINATION ${folder})
  execute_process(COMMAND ${WINE_RUN} ${host} WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  message(STATUS "${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the kit host failed: ${host}")
  endif()
endfunction()

set(host ${WORK}/build/kit_host.exe)
check_imports(${host})
run_host(${host})

find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${WORK}/prefix/${ARCH}/lib/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${WORK}/prefix/${ARCH}/lib/pkgconfig)
run(${PKG_CONFIG} --cflags --libs grafolin)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${WORK}/pkg-config)
set(pc_host ${WORK}/pkg-config/kit_host.exe)
run(${CC} -std=c99 -Wall -Wextra -pedantic -Werror ${HOST_SOURCE}/host.c ${flags} -lgdi32 -static-libgcc -o ${pc_host})
check_imports(${pc_host})
message(STATUS "the host built with pkg-config's flags imports every export")
run_host(${pc_host})

# The same project for this machine's own system is refused, with a reason.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK}/refused -DCMAKE_PREFIX_PATH=${WORK}/prefix
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "32-bit x86 and x64 Windows hosts")
  message(FATAL_ERROR "a host for another system was not refused:\n${out}\n${err}")
endif()
