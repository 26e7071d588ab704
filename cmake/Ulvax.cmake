# Build helpers shared by every folder.
#
set(ULVAX_TEST_ENV "ULVAX_HEADLESS=1;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;LP_NUM_THREADS=0;ULVAX_SOURCE_DIR=${PROJECT_SOURCE_DIR};ULVAX_BINARY_DIR=${PROJECT_BINARY_DIR}")

# Precompiled headers (ULVAX_PCH, which the test build sets): parsing the standard library and
# GoogleTest costs more than compiling most of our own files, so every module shares one precompiled
# set of the standard headers they use most, and every test suite one that adds GoogleTest. Each set is
# compiled once, in a target of its own whose compile flags match its users' (GCC refuses a
# precompiled header made with other flags, and the test build's -Winvalid-pch makes that an error).
# Only headers outside the tree go into them: a precompiled header records the absolute paths of what
# it holds, and ccache hands the same one to every clone.
# ccache serves users of a precompiled header only with the sloppiness pch_defines,time_macros
# (tools/build-env.sh).
set(ULVAX_PCH_STD <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
                  <map> <memory> <mutex> <string> <utility> <vector>)
function(ulvax_pch_targets)
  if(NOT ULVAX_PCH)
    return()
  endif()
  add_library(ulvax_pch_src OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(ulvax_pch_src PRIVATE PkgConfig::SDL2)
  target_precompile_headers(ulvax_pch_src PRIVATE ${ULVAX_PCH_STD})
  ulvax_src_options(ulvax_pch_src)
  if(ULVAX_TESTS)
    add_library(ulvax_pch_tests OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(ulvax_pch_tests PRIVATE PkgConfig::SDL2 GTest::gtest)
    target_precompile_headers(ulvax_pch_tests PRIVATE ${ULVAX_PCH_STD} <filesystem> <fstream> <gtest/gtest.h>)
    # The fuzz targets' replay programs: the standard headers with the suites' options, without
    # GoogleTest (whose macros they do not define). Each replay program compiles its one source on its
    # own, so this set saves a quarter of each.
    add_library(ulvax_pch_replays OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(ulvax_pch_replays PRIVATE PkgConfig::SDL2)
    target_precompile_headers(ulvax_pch_replays PRIVATE ${ULVAX_PCH_STD})
  endif()
endfunction()

# ulvax_src_options(TARGET): the modules' own compile options. The test build compiles the test suites
# without optimisation but the game's modules with ULVAX_SRC_OPT (-O1): the programs that end-to-end
# tests start run the battle and its drawing, which unoptimised would take several times as long.
# The modules' precompiled headers take the same options (an optimisation level defines macros, and
# GCC refuses a precompiled header made with other macros).
function(ulvax_src_options TARGET)
  if(ULVAX_SRC_OPT)
    separate_arguments(opts UNIX_COMMAND "${ULVAX_SRC_OPT}")
    target_compile_options(${TARGET} PRIVATE ${opts})
  endif()
endfunction()

# Unity batches (ULVAX_UNITY, which the test build sets): a module's sources are compiled eight to a
# unit (ULVAX_UNITY_SRC_BATCH) and a suite's sixteen (ULVAX_UNITY_TEST_BATCH), so that the headers they
# share are parsed once per unit instead of once per file; the sanitized test build spends most of its
# time there. Unoptimised suites also emit their own copy of every inline and template function they
# use (GoogleTest's assertions, the fixtures' helpers, the standard containers) in every unit, which
# is why larger units pay most for them. A source whose file-local names collide with another's (two
# helpers of one name in anonymous namespaces, say) is listed in cmake/unity_alone.txt and compiled on
# its own. Release builds compile every source on its own.
# The units are written here rather than by CMake's own unity builds, which include each source by its
# absolute path: that path reaches the preprocessed text, which the compiler cache hashes, so a unit
# compiled in one clone was never reused in another (CI's fresh clone on a developer's machine). These
# units include their sources by paths relative to the unit, and are rewritten only when they change.
function(ulvax_unity TARGET BATCH)
  if(NOT ULVAX_UNITY)
    return()
  endif()
  # GCC takes a source included into a unit for a header, and warns of every type in it that uses a
  # file-local type (a test fixture in an anonymous namespace); in a unit that is no fault. (Clang has
  # no such warning, and warns of the unknown option.)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${TARGET} PRIVATE -Wno-subobject-linkage)
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity_alone.txt alone REGEX "^[^#]")
  get_target_property(srcs ${TARGET} SOURCES)
  get_target_property(src_dir ${TARGET} SOURCE_DIR)
  get_target_property(bin_dir ${TARGET} BINARY_DIR)
  set(unit_dir ${bin_dir}/unity/${TARGET})
  set(kept "")
  set(batch "")
  set(units "")
  foreach(src ${srcs})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${src_dir}/${src})
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    # A source with options of its own keeps them only when compiled on its own.
    set(own_options "")
    foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${src} TARGET_DIRECTORY ${TARGET} ${property})
      if(value)
        set(own_options TRUE)
      endif()
    endforeach()
    if(NOT src MATCHES "\\.cpp$" OR rel IN_LIST alone OR own_options)
      list(APPEND kept ${src})
      continue()
    endif()
    list(APPEND batch ${src})
    list(LENGTH batch size)
    if(size EQUAL BATCH)
      list(LENGTH units n)
      ulvax_write_unit(${unit_dir}/unity_${n}.cpp "${batch}")
      list(APPEND units ${unit_dir}/unity_${n}.cpp)
      set(batch "")
    endif()
  endforeach()
  if(batch)
    list(LENGTH units n)
    ulvax_write_unit(${unit_dir}/unity_${n}.cpp "${batch}")
    list(APPEND units ${unit_dir}/unity_${n}.cpp)
  endif()
  set_property(TARGET ${TARGET} PROPERTY SOURCES ${kept} ${units})
endfunction()

# ulvax_write_unit(FILE SOURCES): a unit that includes SOURCES by paths relative to FILE.
function(ulvax_write_unit FILE SOURCES)
  get_filename_component(dir ${FILE} DIRECTORY)
  set(text "// Written by cmake/Ulvax.cmake (ulvax_unity).\n")
  foreach(src ${SOURCES})
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND text "#include \"${rel}\"\n")
  endforeach()
  ulvax_write_if_changed(${FILE} "${text}")
endfunction()

# ulvax_write_if_changed(FILE TEXT): writes a generated source only when its text changes, so that it
# keeps its time stamp and reconfiguring rebuilds nothing.
function(ulvax_write_if_changed FILE TEXT)
  set(old "")
  if(EXISTS ${FILE})
    file(READ ${FILE} old)
  endif()
  if(NOT old STREQUAL TEXT)
    file(WRITE ${FILE} "${TEXT}")
  endif()
endfunction()

# ulvax_use_pch(TARGET src|tests): TARGET's sources use that precompiled set (when ULVAX_PCH is on).
function(ulvax_use_pch TARGET KIND)
  if(ULVAX_PCH)
    target_precompile_headers(${TARGET} REUSE_FROM ulvax_pch_${KIND})
  endif()
endfunction()

# ulvax_module(NAME DIR [DEPS targets...])
#   One static library `ulvax_NAME` made of every .cpp in src/DIR and its sub-folders, except the
#   sub-folders that are modules of their own (registered before it, as astron/orbit is before astron).
#   Sources are found by glob, so adding a file to a module needs no edit here. Headers are included as
#   "folder/file.h" relative to src/. DEPS names the lower modules (and external targets) it calls.
#   Modules form no cycle: a module that needs something of a layer above it declares a small
#   interface that the upper layer implements (see basic/core/app_host.h).
#   HEADERS names single header-only files of other modules that it includes without linking them.
# ulvax_module_files(OUT DIR EXT...): the files with those endings under src/DIR and its sub-folders,
# leaving out the sub-folders that belong to other modules.
function(ulvax_module_files OUT DIR)
  set(patterns "")
  foreach(ext ${ARGN})
    list(APPEND patterns ${PROJECT_SOURCE_DIR}/src/${DIR}/*.${ext})
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${patterns})
  get_property(modules GLOBAL PROPERTY ULVAX_MODULES)
  foreach(m ${modules})
    get_property(mdir GLOBAL PROPERTY ULVAX_MODULE_DIR_${m})
    string(FIND "${mdir}" "${DIR}/" at)
    if(at EQUAL 0)
      list(FILTER files EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${mdir}/")
    endif()
  endforeach()
  set(${OUT} ${files} PARENT_SCOPE)
endfunction()

function(ulvax_module NAME DIR)
  cmake_parse_arguments(M "" "" "DEPS;HEADERS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ULVAX_MODULES ${NAME})
  set_property(GLOBAL PROPERTY ULVAX_MODULE_DIR_${NAME} ${DIR})
  set_property(GLOBAL PROPERTY ULVAX_MODULE_DEPS_${NAME} ${M_DEPS})
  set_property(GLOBAL PROPERTY ULVAX_MODULE_HEADERS_${NAME} ${M_HEADERS})
  ulvax_module_files(srcs ${DIR} cpp c)
  if(NOT srcs)
    # An empty module still exists as a target so that dependents can name it.
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(ulvax_${NAME} STATIC ${srcs})
  target_include_directories(ulvax_${NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(ulvax_${NAME} PUBLIC ${M_DEPS} Threads::Threads)
  ulvax_src_options(ulvax_${NAME})
  ulvax_use_pch(ulvax_${NAME} src)
  ulvax_unity(ulvax_${NAME} ${ULVAX_UNITY_SRC_BATCH})
endfunction()

# ulvax_test(NAME DIR LIBS...)
#   One GoogleTest executable `test_NAME` from every .cpp in tests/DIR and its sub-folders (which
#   mirror the module's sub-folders), registered with CTest.
#   Tests find the source and build trees through the environment (tests/support/test_paths.h), so
#   test binaries hold no absolute paths and ccache serves them to any checkout.
# ulvax_check_module_layers()
#   Every "folder/file.h" that a module's sources include must belong to the module itself, to a
#   module it depends on (directly or through others) or to its HEADERS. Called once all modules are
#   defined; an include that reaches up the layers stops the configuration with the file named.
function(ulvax_check_module_layers)
  get_property(modules GLOBAL PROPERTY ULVAX_MODULES)
  set(errors "")
  foreach(m ${modules})
    get_property(dir GLOBAL PROPERTY ULVAX_MODULE_DIR_${m})
    get_property(headers GLOBAL PROPERTY ULVAX_MODULE_HEADERS_${m})
    # The folders of the module and of everything it depends on.
    set(allowed ${dir})
    get_property(pending GLOBAL PROPERTY ULVAX_MODULE_DEPS_${m})
    set(seen "")
    while(pending)
      list(POP_FRONT pending dep)
      if(NOT dep MATCHES "^ulvax_(.+)$" OR dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${dep})
      get_property(depdir GLOBAL PROPERTY ULVAX_MODULE_DIR_${CMAKE_MATCH_1})
      list(APPEND allowed ${depdir})
      get_property(more GLOBAL PROPERTY ULVAX_MODULE_DEPS_${CMAKE_MATCH_1})
      list(APPEND pending ${more})
    endwhile()
    ulvax_module_files(files ${dir} h cpp)
    foreach(f ${files})
      file(STRINGS ${f} lines REGEX "^#include \"[a-z0-9_]+/")
      foreach(line ${lines})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        # A header belongs to the module whose folder holds it, sub-folders included.
        set(ok FALSE)
        foreach(a ${allowed})
          string(FIND "${header}" "${a}/" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok AND NOT header IN_LIST headers)
          file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
          string(APPEND errors "\n  ${rel} includes ${header}, but ulvax_${m} does not depend on that module")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Modules reach up their layers (cmake/Modules.cmake lists what each may use):${errors}")
  endif()
endfunction()

function(ulvax_test NAME DIR)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${NAME} ${srcs})
  target_link_libraries(test_${NAME} PRIVATE ${ARGN} ulvax_testsupport GTest::gtest GTest::gmock)
  ulvax_use_pch(test_${NAME} tests)
  ulvax_unity(test_${NAME} ${ULVAX_UNITY_TEST_BATCH})
  # The headless environment (tests/support/test_main.cpp) is set by the test program itself.
  # Suites that measure sound mixed in real time set ULVAX_TEST_RUN_SERIAL before calling this: they
  # run alone, since a starved mixer thread on a loaded machine writes gaps into what they measure.
  set(serial FALSE)
  if(ULVAX_TEST_RUN_SERIAL)
    set(serial TRUE)
  endif()
  # A suite runs as one process: its cases share the process's start-up (sanitizer shadow memory, a GL
  # context, the data set), which costs far more than most cases. A suite whose cases each need a fresh
  # process (a whole game started per case) sets ULVAX_TEST_PER_CASE before calling this, and each of
  # its cases runs as a test of its own.
  # Such a suite may name in ULVAX_TEST_SERIAL_CASES (a gtest filter) the cases that measure on the
  # wall clock what peers get within a bound while floods run (a player's join, a browser's list):
  # they run alone, so that the suite's other cases on a machine of two cores cannot starve the
  # threads they measure.
  if(ULVAX_TEST_PER_CASE AND ULVAX_TEST_SERIAL_CASES)
    gtest_discover_tests(test_${NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${ULVAX_TEST_SERIAL_CASES}" PROPERTIES LABELS ${NAME} RUN_SERIAL ${serial})
    gtest_discover_tests(test_${NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ULVAX_TEST_SERIAL_CASES}" PROPERTIES LABELS ${NAME} RUN_SERIAL TRUE)
  elseif(ULVAX_TEST_PER_CASE)
    gtest_discover_tests(test_${NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${NAME} RUN_SERIAL ${serial})
  else()
    add_test(NAME ${NAME} COMMAND test_${NAME})
    set_tests_properties(${NAME} PROPERTIES LABELS ${NAME} RUN_SERIAL ${serial})
  endif()
endfunction()

# ulvax_fuzz_target(NAME SOURCE CORPUS_DIRS LIBS...)
#   SOURCE defines LLVMFuzzerTestOneInput. With ULVAX_FUZZ it becomes a libFuzzer program
#   `fuzz_NAME`; in every other build it is linked with a replay driver that feeds each file of
#   CORPUS_DIRS (a list: the seed corpus, and the generated seeds when there are any) through the same
#   entry point, and that replay runs as a CTest test.
function(ulvax_fuzz_target NAME SOURCE CORPUS_DIRS)
  if(ULVAX_FUZZ)
    # Fatal reports abort in fuzz programs (fuzz_aborts.cpp), so that the fuzzer keeps their inputs.
    # fuzz_aborts.cpp calls into basic_core, which a target on a lower module does not link itself.
    add_executable(fuzz_${NAME} ${SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_aborts.cpp)
    target_link_libraries(fuzz_${NAME} PRIVATE ${ARGN} ulvax_basic_core)
    target_link_options(fuzz_${NAME} PRIVATE -fsanitize=fuzzer)
  elseif(ULVAX_TESTS)
    # The replay driver is the same for every target, so it is compiled once.
    if(NOT TARGET ulvax_fuzz_replay)
      add_library(ulvax_fuzz_replay OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    endif()
    add_executable(replay_${NAME} ${SOURCE} $<TARGET_OBJECTS:ulvax_fuzz_replay>)
    target_link_libraries(replay_${NAME} PRIVATE ${ARGN})
    ulvax_use_pch(replay_${NAME} replays)
    add_test(NAME fuzz_replay_${NAME} COMMAND replay_${NAME} ${CORPUS_DIRS})
    set_tests_properties(fuzz_replay_${NAME} PROPERTIES
      ENVIRONMENT "${ULVAX_TEST_ENV}" LABELS fuzz)
  endif()
endfunction()

# The generated-data folder: build steps write data files there under their game paths
# ("meshes\ships\x.msh" -> generated-data/meshes/ships/x.msh), and the data pack (data/pack.cmake)
# takes them from there.
set(ULVAX_GENERATED_DATA_DIR ${PROJECT_BINARY_DIR}/generated-data)

# ulvax_generated_data(TARGET name COMMAND command... DEPENDS deps... COMMENT text FILES files...)
#   Runs the command at build time to write FILES (paths under ${ULVAX_GENERATED_DATA_DIR}; their
#   folders are made first), adds the target `name`, built by default, for them, and registers the
#   target and the files with the data pack (global properties ULVAX_GENERATED_DATA_TARGETS and
#   ULVAX_GENERATED_DATA_FILES).
function(ulvax_generated_data)
  cmake_parse_arguments(G "" "TARGET;COMMENT" "COMMAND;DEPENDS;FILES" ${ARGN})
  set(dirs "")
  foreach(file IN LISTS G_FILES)
    get_filename_component(dir "${file}" DIRECTORY)
    list(APPEND dirs "${dir}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  add_custom_command(OUTPUT ${G_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dirs}
    COMMAND ${G_COMMAND}
    DEPENDS ${G_DEPENDS}
    COMMENT "${G_COMMENT}")
  add_custom_target(${G_TARGET} ALL DEPENDS ${G_FILES})
  set_property(GLOBAL PROPERTY ULVAX_GENERATED_DATA_DIR ${ULVAX_GENERATED_DATA_DIR})
  set_property(GLOBAL APPEND PROPERTY ULVAX_GENERATED_DATA_TARGETS ${G_TARGET})
  set_property(GLOBAL APPEND PROPERTY ULVAX_GENERATED_DATA_FILES ${G_FILES})
endfunction()
