# Shared by the old GUI's seed generators: a seed file written line by line, the lines appended 256 at
# a time (a string that grows by every line makes a megabyte slowly).
function(gui_seed_begin file text)
  file(WRITE "${OUT}/${file}" "${text}")
  set(gui_seed_file "${OUT}/${file}" PARENT_SCOPE)
  set(gui_seed_chunk "" PARENT_SCOPE)
  set(gui_seed_count 0 PARENT_SCOPE)
endfunction()

function(gui_seed_line text)
  string(APPEND gui_seed_chunk "${text}")
  math(EXPR gui_seed_count "${gui_seed_count} + 1")
  if(gui_seed_count EQUAL 256)
    file(APPEND "${gui_seed_file}" "${gui_seed_chunk}")
    set(gui_seed_chunk "")
    set(gui_seed_count 0)
  endif()
  set(gui_seed_chunk "${gui_seed_chunk}" PARENT_SCOPE)
  set(gui_seed_count ${gui_seed_count} PARENT_SCOPE)
endfunction()

function(gui_seed_end)
  file(APPEND "${gui_seed_file}" "${gui_seed_chunk}")
endfunction()
