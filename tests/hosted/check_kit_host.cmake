# Installs the kit (this tree's module, and the other architecture's when
# OTHER_TREE was built) into a fresh prefix, builds the host project of
# tests/kit_host against it with find_package(Grafolin), checks that the host
# imports every export (IMPORTED_NAMES) from Grafolin.dll, and runs it under
# Wine. A host configured for another system must be refused.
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

set(host ${WORK}/build/kit_host.exe)
run(${OBJDUMP} -p ${host})
foreach(name IN LISTS IMPORTED_NAMES)
  string(FIND "${run_output}" " ${name}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the host does not import ${name} from Grafolin.dll")
  endif()
endforeach()

file(COPY ${WORK}/prefix/${ARCH}/bin/Grafolin.dll DESTINATION ${WORK}/build)
execute_process(COMMAND ${WINE_RUN} ${host} WORKING_DIRECTORY ${WORK}/build RESULT_VARIABLE rc OUTPUT_VARIABLE out)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the kit host failed")
endif()

# The same project for this machine's own system is refused, with a reason.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK}/refused -DCMAKE_PREFIX_PATH=${WORK}/prefix
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "32-bit x86 and x64 Windows hosts")
  message(FATAL_ERROR "a host for another system was not refused:\n${out}\n${err}")
endif()
