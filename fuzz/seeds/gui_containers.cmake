# Large seeds of the old GUI's container harness (run as `cmake -DOUT=FOLDER -P gui_containers.cmake`;
# the harness parts its input into at most eight container files at lines "%%"): a container of 8000
# children that every other file copies (past the whole budget of the start), a chain of copies nested
# 31 deep in every file, a file whose include files each include the next eight times (8^6 opens
# without the bound on includes), and seven files that each include the eighth, of half a megabyte:
# what the start reads through includes grows with the number of files that include one.
include(${CMAKE_CURRENT_LIST_DIR}/gui_seed_lines.cmake)
gui_seed_begin(wide_8000_copied.cont "0 0 1000 700\n")
foreach(i RANGE 1 8000)
  math(EXPR x "${i} % 1000")
  math(EXPR y "${i} / 1000 * 10")
  gui_seed_line("RECT \"r\" ${x} ${y} 5 5 END\n")
endforeach()
foreach(i RANGE 1 7)
  gui_seed_line("\n%%\n0 0 1 1\nCONTAINER \"c\" 0 0 1 1 PreDefined \"f0\"\n")
endforeach()
gui_seed_end()

string(REPEAT "CONTAINER \"n\" 0 0 10 10\n" 30 open)
string(REPEAT "END\n" 30 close)
set(text "0 0 10 10\n${open}RECT \"r\" 0 0 5 5 END\n${close}")
foreach(k RANGE 1 7)
  math(EXPR previous "${k} - 1")
  string(APPEND text "\n%%\n0 0 10 10\n${open}CONTAINER \"c\" 0 0 1 1 PreDefined \"f${previous}\"\n${close}")
endforeach()
file(WRITE "${OUT}/deep_chain.cont" "${text}")

set(text "0 0 1 1\n#include \"gui\\\\containers\\\\f1.cont\"\n")
foreach(k RANGE 1 6)
  math(EXPR next "${k} + 1")
  string(REPEAT "#include \"gui\\\\containers\\\\f${next}.cont\"\n" 8 includes)
  string(APPEND text "\n%%\n${includes}")
endforeach()
string(APPEND text "\n%%\n// leaf\n")
file(WRITE "${OUT}/include_fan_out.cont" "${text}")

string(REPEAT "// the start reads this file once for each container file that includes it .........\n" 64 block)
gui_seed_begin(start_wide_include.cont "")
foreach(k RANGE 0 6)
  gui_seed_line("#include \"gui\\\\containers\\\\f7.cont\"\n\n%%\n")
endforeach()
gui_seed_line("0 0 1 1\n")
foreach(i RANGE 1 96)
  gui_seed_line("${block}")
endforeach()
gui_seed_line("RECT \"r\" 0 0 5 5 END\n")
gui_seed_end()
