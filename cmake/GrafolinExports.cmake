# The export list (src/win32/export_list.h) as CMake sees it.
#
# grafolin_read_exports(<names> <bytes>): the plain names and, in the same
# order, the bytes of arguments of each on 32-bit x86.
# grafolin_decorated_names(<out>): the names the module exports, sorted.
# grafolin_write_def(<file>): the .def file of the module.
set(GRAFOLIN_EXPORT_LIST ${CMAKE_CURRENT_LIST_DIR}/../src/win32/export_list.h)

function(grafolin_read_exports names_var bytes_var)
  file(STRINGS ${GRAFOLIN_EXPORT_LIST} lines REGEX "^GRAFOLIN_EXPORT\\(")
  set(names "")
  set(bytes "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^GRAFOLIN_EXPORT\\(([A-Za-z0-9_]+), *([0-9]+)\\).*" "\\1;\\2" entry "${line}")
    list(GET entry 0 name)
    list(GET entry 1 size)
    list(APPEND names ${name})
    list(APPEND bytes ${size})
  endforeach()
  set(${names_var} ${names} PARENT_SCOPE)
  set(${bytes_var} ${bytes} PARENT_SCOPE)
endfunction()

function(grafolin_decorated_names out_var)
  grafolin_read_exports(names bytes)
  set(out "")
  foreach(name size IN ZIP_LISTS names bytes)
    list(APPEND out "_${name}@${size}")
  endforeach()
  list(SORT out)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

function(grafolin_write_def file)
  grafolin_read_exports(names bytes)
  set(text "; The exports of Grafolin.dll, by name; ordinals carry no meaning.\n")
  string(APPEND text "; Generated from src/win32/export_list.h.\n")
  string(APPEND text ";\n; Each line reads: C symbol == name exported by the DLL. The exported names\n")
  string(APPEND text "; keep the stdcall decoration with its leading underscore, so a 32-bit\n")
  string(APPEND text "; host's declaration `short __stdcall DrawGraph(...)`, which the compiler\n")
  string(APPEND text "; turns into the symbol _DrawGraph@44, binds to the export of that name.\n")
  string(APPEND text "LIBRARY Grafolin.dll\nEXPORTS\n")
  foreach(name size IN ZIP_LISTS names bytes)
    string(APPEND text "    ${name}@${size} == _${name}@${size}\n")
  endforeach()
  file(WRITE ${file}.tmp "${text}")
  file(COPY_FILE ${file}.tmp ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.tmp)
endfunction()
