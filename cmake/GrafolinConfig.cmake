# find_package(Grafolin) for Windows hosts built with a 32-bit x86 or an x64
# compiler (MinGW-w64): provides the imported target Grafolin::Grafolin for
# the module that matches the host's pointer size (the kit's x86/ or x64/
# folder), which brings the header's folder and links the import library, so
# that the exports of that Grafolin.dll are bound at load time. Any other
# host (another system, another processor, or a kit without that module) is
# refused.
#
# The file finds the rest of the kit relative to itself, so the kit can be
# moved or copied anywhere.
get_filename_component(_grafolin_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

set(_grafolin_arch "")
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i.86|AMD64|amd64|x86_64|X86)$")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_grafolin_arch x86)
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_grafolin_arch x64)
  endif()
endif()
if(_grafolin_arch STREQUAL "")
  set(Grafolin_FOUND FALSE)
  set(Grafolin_NOT_FOUND_MESSAGE
    "Grafolin.dll is for 32-bit x86 and x64 Windows hosts; this host is ${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR} with ${CMAKE_SIZEOF_VOID_P}-byte pointers")
  return()
endif()
if(NOT EXISTS "${_grafolin_prefix}/${_grafolin_arch}/bin/Grafolin.dll")
  set(Grafolin_FOUND FALSE)
  set(Grafolin_NOT_FOUND_MESSAGE "this Grafolin kit holds no ${_grafolin_arch} module (${_grafolin_prefix}/${_grafolin_arch})")
  return()
endif()

if(NOT TARGET Grafolin::Grafolin)
  add_library(Grafolin::Grafolin SHARED IMPORTED)
  set_target_properties(Grafolin::Grafolin PROPERTIES
    IMPORTED_LOCATION "${_grafolin_prefix}/${_grafolin_arch}/bin/Grafolin.dll"
    IMPORTED_IMPLIB "${_grafolin_prefix}/${_grafolin_arch}/lib/libGrafolin.dll.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_grafolin_prefix}/include")
endif()

set(Grafolin_DLL "${_grafolin_prefix}/${_grafolin_arch}/bin/Grafolin.dll")
unset(_grafolin_prefix)
unset(_grafolin_arch)
