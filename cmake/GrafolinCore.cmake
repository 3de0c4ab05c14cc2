# The portable core and the placeable header's source, as every tree builds
# them: the project's own trees, and the native dump the Windows trees
# build for the cross-build comparison (tests/cross_build).
get_filename_component(GRAFOLIN_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The portable core: headers only, no platform includes. Both builds compute
# doubles as SSE2 doubles with no fused multiply-add, so the same input gives
# the same points bit for bit on either.
add_library(grafolin_core INTERFACE)
target_include_directories(grafolin_core INTERFACE
  ${GRAFOLIN_SOURCE_DIR}/include
  ${GRAFOLIN_SOURCE_DIR}/src)
target_compile_options(grafolin_core INTERFACE -ffp-contract=off)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  target_compile_options(grafolin_core INTERFACE -msse2 -mfpmath=sse)
endif()
# Win64 aligns the stack to 16 bytes only, and GCC may spill 32-byte AVX
# registers with aligned moves: the assembler makes every vector move an
# unaligned one, which costs nothing on aligned data.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_compile_options(grafolin_core INTERFACE -Wa,-muse-unaligned-vector-move)
endif()

# The core's one source file, the placeable header's bytes, listed once: each
# target that links this compiles it with its own flags.
add_library(grafolin_metafile INTERFACE)
target_sources(grafolin_metafile INTERFACE ${GRAFOLIN_SOURCE_DIR}/src/metafile/placeable_header.cpp)
target_link_libraries(grafolin_metafile INTERFACE grafolin_core)
