# The export list (src/win32/export_list.h) as CMake sees it.
#
# grafolin_read_exports(<names> <bytes>): the plain names and, in the same
# order, the bytes of arguments of each on 32-bit x86.
# grafolin_decorated_names(<out>): the 32-bit x86 names, _Name@N, sorted.
# grafolin_exported_names(<out>): the names the module exports, sorted:
#   every export under its plain name and under its decorated 32-bit name,
#   on both architectures.
# grafolin_bound_names(<out>): the names a host of this architecture binds:
#   decorated on 32-bit x86, plain on x64.
# grafolin_write_def(<file>): the .def file of this architecture's module.
# grafolin_write_import_def(<file>): on 32-bit x86, the .def file of the
#   import library: the decorated names only, as a host's compiler names them.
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

function(grafolin_exported_names out_var)
  grafolin_read_exports(names bytes)
  grafolin_decorated_names(out)
  list(APPEND out ${names})
  list(SORT out)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

function(grafolin_bound_names out_var)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    grafolin_read_exports(out bytes)
  else()
    grafolin_decorated_names(out)
  endif()
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

function(grafolin_write_def file)
  grafolin_read_exports(names bytes)
  set(text "; The exports of Grafolin.dll, by name; ordinals carry no meaning.\n")
  string(APPEND text "; Generated from src/win32/export_list.h.\n;\n")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    string(APPEND text "; x64: one calling convention and no decoration, so each function is\n")
    string(APPEND text "; exported under its plain name, and under the 32-bit decorated name as an\n")
    string(APPEND text "; alias, so that declarations written for the 32-bit module keep binding.\n")
  else()
    string(APPEND text "; 32-bit x86: each function under its plain name and under its stdcall\n")
    string(APPEND text "; decorated name (_DrawGraph@44, what a host's compiler makes of a\n")
    string(APPEND text "; __stdcall declaration), both naming the symbol DrawGraph@44. The linker\n")
    string(APPEND text "; orders the name table by each line's first name, so the decorated line's\n")
    string(APPEND text "; first name is the exported one: the table stays in the byte order in\n")
    string(APPEND text "; which the loader searches it.\n")
  endif()
  string(APPEND text "LIBRARY Grafolin.dll\nEXPORTS\n")
  foreach(name size IN ZIP_LISTS names bytes)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      string(APPEND text "    ${name}\n    _${name}@${size} = ${name}\n")
    else()
      string(APPEND text "    ${name} = ${name}@${size}\n    _${name}@${size} = ${name}@${size} == _${name}@${size}\n")
    endif()
  endforeach()
  grafolin_write_if_changed(${file} "${text}")
endfunction()

function(grafolin_write_import_def file)
  grafolin_read_exports(names bytes)
  set(text "; The import library of the 32-bit Grafolin.dll: the decorated names, which\n")
  string(APPEND text "; a host's __stdcall declarations bind to. Generated from src/win32/export_list.h.\n")
  string(APPEND text "LIBRARY Grafolin.dll\nEXPORTS\n")
  foreach(name size IN ZIP_LISTS names bytes)
    string(APPEND text "    ${name}@${size} == _${name}@${size}\n")
  endforeach()
  grafolin_write_if_changed(${file} "${text}")
endfunction()

function(grafolin_write_if_changed file text)
  file(WRITE ${file}.tmp "${text}")
  file(COPY_FILE ${file}.tmp ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.tmp)
endfunction()
