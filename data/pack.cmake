# The base pack "ulvax_00.dat" beside the programs (bin/), built by ulvax-pack from our data set (this
# folder) and from the generated-data folder that build steps write (textures, meshes, tables...).
#
# A generator adds its output to the pack by writing under the generated-data folder with the game
# paths ("meshes\ships\x.msh" -> generated-data/meshes/ships/x.msh) through ulvax_generated_data
# (cmake/Ulvax.cmake), or by naming its target and files:
#   set_property(GLOBAL APPEND PROPERTY ULVAX_GENERATED_DATA_TARGETS my_target)
#   set_property(GLOBAL APPEND PROPERTY ULVAX_GENERATED_DATA_FILES ${my_outputs})
# from tools/ or from a script data/<folder>/<name>.cmake, which is included here. Another generated
# folder can be added with ULVAX_PACK_DIRS; file patterns left out of the pack with ULVAX_PACK_EXCLUDE.
set(ULVAX_PACK ${CMAKE_BINARY_DIR}/bin/ulvax_00.dat)
set(ULVAX_PACK_STAGE ${CMAKE_BINARY_DIR}/data-pack-stage)
if(NOT DEFINED ULVAX_GENERATED_DATA_DIR)
  set(ULVAX_GENERATED_DATA_DIR ${PROJECT_BINARY_DIR}/generated-data)
endif()

# The generator scripts of the data set's own folders.
file(GLOB ulvax_data_generators CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cmake)
foreach(script ${ulvax_data_generators})
  include(${script})
endforeach()

# Build files, generator scripts and the sources of generated files stay out of the pack.
set_property(GLOBAL APPEND PROPERTY ULVAX_PACK_EXCLUDE "CMakeLists.txt" "*.cmake" "*.py" "*.png" "textures.txt")
get_property(ulvax_pack_exclude GLOBAL PROPERTY ULVAX_PACK_EXCLUDE)
get_property(ulvax_pack_dirs GLOBAL PROPERTY ULVAX_PACK_DIRS)
get_property(ulvax_pack_targets GLOBAL PROPERTY ULVAX_GENERATED_DATA_TARGETS)
get_property(ulvax_pack_files GLOBAL PROPERTY ULVAX_GENERATED_DATA_FILES)
if(TARGET ulvax_textures)
  list(APPEND ulvax_pack_targets ulvax_textures)
  list(APPEND ulvax_pack_files ${ULVAX_TEXTURE_FILES})
endif()
list(REMOVE_DUPLICATES ulvax_pack_targets)

file(GLOB_RECURSE ulvax_data_files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*)
set(ulvax_pack_sources ${CMAKE_CURRENT_SOURCE_DIR} ${ULVAX_GENERATED_DATA_DIR} ${ulvax_pack_dirs})
list(REMOVE_DUPLICATES ulvax_pack_sources)
string(REPLACE ";" "|" ulvax_pack_sources_arg "${ulvax_pack_sources}")
string(REPLACE ";" "|" ulvax_pack_exclude_arg "${ulvax_pack_exclude}")

add_custom_command(
  OUTPUT ${ULVAX_PACK}
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${ULVAX_PACK_STAGE} -DSOURCES=${ulvax_pack_sources_arg}
          -DEXCLUDE=${ulvax_pack_exclude_arg} -P ${PROJECT_SOURCE_DIR}/tools/pack/stage_pack.cmake
  COMMAND $<TARGET_FILE:ulvax-pack> create ${ULVAX_PACK} ${ULVAX_PACK_STAGE}
  DEPENDS ulvax-pack ${PROJECT_SOURCE_DIR}/tools/pack/stage_pack.cmake ${ulvax_data_files} ${ulvax_pack_files}
          ${ulvax_pack_targets}
  COMMENT "Packing the data set into ulvax_00.dat"
  VERBATIM)
add_custom_target(ulvax_data_pack ALL DEPENDS ${ULVAX_PACK})
