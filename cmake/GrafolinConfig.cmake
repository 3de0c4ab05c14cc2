# find_package(Grafolin) for hosts built with a 32-bit x86 Windows compiler
# (MinGW-w64 i686): provides the imported target Grafolin::Grafolin, which
# brings the header's folder and links the import library, so that the
# decorated exports of Grafolin.dll are bound at load time.
#
# The file finds the rest of the kit relative to itself, so the kit can be
# moved or copied anywhere.
get_filename_component(_grafolin_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET Grafolin::Grafolin)
  add_library(Grafolin::Grafolin SHARED IMPORTED)
  set_target_properties(Grafolin::Grafolin PROPERTIES
    IMPORTED_LOCATION "${_grafolin_prefix}/bin/Grafolin.dll"
    IMPORTED_IMPLIB "${_grafolin_prefix}/lib/libGrafolin.dll.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_grafolin_prefix}/include")
endif()

set(Grafolin_DLL "${_grafolin_prefix}/bin/Grafolin.dll")
unset(_grafolin_prefix)
