# Large seeds of the load screen's harness: a save with a whole picture (38,400 bytes of hexadecimal,
# the size the game writes), and the same picture with the block's end missing.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
string(REPEAT " 5A" 38400 picture)
file(WRITE "${OUT}/whole_picture.sav" "Header 3 \"1.4.2310 08:30\" \"mission007\"\r\nMiniShot {${picture} }\r\nRACE 0\r\n")
file(WRITE "${OUT}/picture_without_end.sav" "Header 3 \"1.4.2310 08:30\" \"mission007\"\r\nMiniShot {${picture}\r\n")
