# Large seeds of the old GUI's page harness (run as `cmake -DOUT=FOLDER -P gui_pages.cmake`): pages at
# the read budget's limits by what their components weigh (polygons of 4096 corners, buttons with
# caption and picture, grids of 4000 lines, portraits with static), 8000 edit boxes of 127 characters
# (1.3 MB), 8191 rectangles, and a page whose include files (after lines "%%", as the harness parts
# its input) each include the next eight times: 8^6 opens without the bound on includes.
include(${CMAKE_CURRENT_LIST_DIR}/gui_seed_lines.cmake)
set(header "0 0 1024 768\n")

gui_seed_begin(polygons_4096.gui "${header}")
foreach(i RANGE 1 100)
  gui_seed_line("POLY \"p${i}\" ${i} 0 10 10 NAngle 4096 50 END\n")
endforeach()
gui_seed_end()

gui_seed_begin(polygon_4096_and_rects.gui "${header}POLY \"p\" 500 400 10 10 NAngle 4096 300 KeyFrame 1 Rot 90 END END\n")
foreach(i RANGE 1 4000)
  math(EXPR x "${i} % 1000")
  math(EXPR y "${i} / 10")
  gui_seed_line("RECT \"r\" ${x} ${y} 5 5 END\n")
endforeach()
gui_seed_end()

gui_seed_begin(buttons_caption_picture.gui "${header}")
foreach(i RANGE 1 2730)
  math(EXPR x "${i} % 900")
  math(EXPR y "${i} / 90 * 20")
  gui_seed_line("BUTTON \"b${i}\" ${x} ${y} 40 20 Title \"t\" State 0 1 1 1 1 \"icons\\\\downarrow\" Radio \"b1\" END\n")
endforeach()
gui_seed_end()

gui_seed_begin(grids_4000.gui "${header}")
foreach(i RANGE 1 17)
  gui_seed_line("GRID \"g${i}\" 0 0 1000 700 Dimensions 4000 4000 Color 1 1 1 1 END\n")
endforeach()
gui_seed_end()

gui_seed_begin(portraits_static.gui "${header}")
foreach(i RANGE 1 130)
  math(EXPR x "${i} * 8 % 1000")
  gui_seed_line("NPC \"n${i}\" ${x} 0 64 64 Efx 1 END\n")
endforeach()
gui_seed_end()

string(REPEAT "x" 127 long)
gui_seed_begin(edit_boxes_8000.gui "${header}")
foreach(i RANGE 1 8000)
  math(EXPR x "${i} % 900")
  math(EXPR y "${i} / 900 * 30")
  gui_seed_line("EDITBOX \"e${i}\" ${x} ${y} 100 20 Text \"${long}\" END\n")
endforeach()
gui_seed_end()

gui_seed_begin(rects_8191.gui "${header}")
foreach(i RANGE 1 8191)
  math(EXPR x "${i} % 1000")
  math(EXPR y "${i} / 1000")
  gui_seed_line("RECT \"r\" ${x} ${y} 5 5 END\n")
endforeach()
gui_seed_end()

set(text "${header}#include \"gui\\\\i1.inc\"\nRECT \"r\" 0 0 5 5 END\n")
foreach(k RANGE 1 6)
  math(EXPR next "${k} + 1")
  string(REPEAT "#include \"gui\\\\i${next}.inc\"\n" 8 includes)
  string(APPEND text "\n%%\n${includes}")
endforeach()
string(APPEND text "\n%%\n// leaf\n")
file(WRITE "${OUT}/include_fan_out.gui" "${text}")
