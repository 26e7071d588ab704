cmake_minimum_required(VERSION 3.20)

# Shared by the seed generators (fuzz/seeds/NAME.cmake, run as `cmake -DOUT=FOLDER -P NAME.cmake`):
# seeds too large to keep in the tree are written at build time into the target's generated seed
# folder OUT, which the fuzz programs and the corpus replays read beside fuzz/corpus/NAME.

# Appends to the seed file OUT/file lines of template, where "{c}" and "{i}" become numbers that make
# each line's pair unique ({c} a block's number, {i} three digits within the block), until about bytes
# more are written (never more).
function(fuzz_seed_repeat file bytes template)
  set(block "")
  foreach(i RANGE 0 255)
    set(digits "00${i}")
    string(LENGTH "${digits}" length)
    math(EXPR from "${length} - 3")
    string(SUBSTRING "${digits}" ${from} 3 digits)
    string(REPLACE "{i}" "${digits}" line "${template}")
    string(APPEND block "${line}")
  endforeach()
  string(LENGTH "${block}" block_size)
  set(written 0)
  set(c 0)
  while(TRUE)
    string(REPLACE "{c}" "${c}" chunk "${block}")
    string(LENGTH "${chunk}" chunk_size)
    math(EXPR next "${written} + ${chunk_size}")
    if(next GREATER bytes)
      break()
    endif()
    file(APPEND "${OUT}/${file}" "${chunk}")
    set(written ${next})
    math(EXPR c "${c} + 1")
  endwhile()
endfunction()
