# Writes our textures at build time: every line of textures.txt becomes
# ${ULVAX_GENERATED_DATA_DIR}/textures/<name>.tex, made from textures/<name>.png by ulvax-tex.
# The target ulvax_textures builds them all; the data pack packs ${ULVAX_GENERATED_DATA_DIR} as a
# root of its own, so the files appear in the pack as "textures\<name>.tex".
if(NOT DEFINED ULVAX_GENERATED_DATA_DIR)
  set(ULVAX_GENERATED_DATA_DIR ${PROJECT_BINARY_DIR}/generated-data)
endif()
set(ulvax_texture_sources ${CMAKE_CURRENT_LIST_DIR})
file(STRINGS ${ulvax_texture_sources}/textures.txt ulvax_texture_lines REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ulvax_texture_sources}/textures.txt)
set(ULVAX_TEXTURE_FILES "")
foreach(line ${ulvax_texture_lines})
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(POP_FRONT fields name)
  set(args "")
  foreach(format ${fields})
    list(APPEND args -f ${format})
  endforeach()
  set(png ${ulvax_texture_sources}/${name}.png)
  set(tex ${ULVAX_GENERATED_DATA_DIR}/textures/${name}.tex)
  get_filename_component(tex_dir ${tex} DIRECTORY)
  add_custom_command(
    OUTPUT ${tex}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tex_dir}
    COMMAND ulvax-tex ${args} ${png} ${tex}
    DEPENDS ulvax-tex ${png} ${ulvax_texture_sources}/textures.txt
    COMMENT "Writing texture ${name}.tex"
    VERBATIM)
  list(APPEND ULVAX_TEXTURE_FILES ${tex})
endforeach()
add_custom_target(ulvax_textures ALL DEPENDS ${ULVAX_TEXTURE_FILES})
