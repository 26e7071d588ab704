# Copies the pack's source folders into one staging folder that ulvax-pack then packs: the data set
# and every generated-data folder on top, leaving out build files and the sources of generated files.
# cmake -DSTAGE=dir -DSOURCES=a|b -DEXCLUDE=pattern|pattern -P stage_pack.cmake
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" excludes "${EXCLUDE}")
set(exclude_args "")
foreach(pattern ${excludes})
  list(APPEND exclude_args PATTERN "${pattern}" EXCLUDE)
endforeach()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
foreach(dir ${sources})
  if(IS_DIRECTORY ${dir})
    file(COPY ${dir}/ DESTINATION ${STAGE} ${exclude_args})
  endif()
endforeach()
