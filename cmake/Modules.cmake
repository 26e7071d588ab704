# The modules of the program, one per source folder, lowest layer first.
# A module lists the modules and external targets it calls directly.

# Platform layer: the only code that calls SDL, OpenGL, OpenAL, FFmpeg, ENet, Opus, libsodium, iconv or POSIX.
ulvax_module(platform_system platform/system DEPS PkgConfig::SDL2)
ulvax_module(platform_window platform/window DEPS ulvax_platform_system PkgConfig::SDL2)
ulvax_module(platform_gfx    platform/gfx    DEPS ulvax_platform_window PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::EGL)
ulvax_module(platform_audio  platform/audio  DEPS ulvax_platform_system PkgConfig::OPENAL PkgConfig::OPUS)
ulvax_module(platform_video  platform/video  DEPS ulvax_platform_system PkgConfig::FFMPEG)
# Signing keys and sealing (libsodium): servers prove who they are.
ulvax_module(platform_crypto platform/crypto DEPS ulvax_platform_system PkgConfig::SODIUM)
ulvax_module(platform_net    platform/net    DEPS ulvax_platform_crypto ulvax_platform_system PkgConfig::ENET)

# Engine foundation.
ulvax_module(basic_core    basic/core    DEPS ulvax_platform_system)
ulvax_module(basic_files   basic/files   DEPS ulvax_basic_core PkgConfig::ZLIB)
ulvax_module(basic_math    basic/math    DEPS ulvax_basic_files ulvax_basic_core)
# The texture, mesh and shadow geometry file formats: readers and writers that the game and the
# build-time tools share (the vector types they use are header-only).
ulvax_module(basic_formats basic/formats DEPS ulvax_basic_core HEADERS basic/math/vector.h)
ulvax_module(basic_device  basic/device  DEPS ulvax_basic_math ulvax_basic_files ulvax_basic_core ulvax_platform_gfx)
ulvax_module(basic_texture basic/texture DEPS ulvax_basic_formats ulvax_basic_device ulvax_basic_files ulvax_basic_core)
ulvax_module(basic_mesh    basic/mesh    DEPS ulvax_basic_formats ulvax_basic_texture ulvax_basic_device ulvax_basic_math ulvax_basic_files ulvax_basic_core)
ulvax_module(basic_sound   basic/sound   DEPS ulvax_basic_math ulvax_basic_files ulvax_basic_core ulvax_platform_audio PkgConfig::OGG PkgConfig::VORBIS)
# The application frame is the top of the foundation: the layers above hand it what it draws through
# small interfaces (render-pass targets, the pointer, the loading redraw), so nothing below calls up.
ulvax_module(basic_app     basic/app     DEPS ulvax_basic_sound ulvax_basic_device ulvax_basic_math ulvax_basic_files
                                              ulvax_basic_core ulvax_platform_window ulvax_platform_system)
ulvax_module(gui           gui           DEPS ulvax_script ulvax_basic_app ulvax_basic_texture ulvax_basic_device ulvax_basic_math ulvax_basic_core)
ulvax_module(engine        engine        DEPS ulvax_script ulvax_video ulvax_gui ulvax_basic_app ulvax_basic_mesh ulvax_basic_texture ulvax_basic_device ulvax_basic_sound ulvax_basic_math ulvax_basic_files ulvax_basic_core)
ulvax_module(script        script        DEPS ulvax_basic_math ulvax_basic_files ulvax_basic_core ulvax_platform_system)
# Orbits and spins: the Kepler elements that the universe's bodies carry and the astronomy views draw.
ulvax_module(astron_orbit  astron/orbit  DEPS ulvax_basic_math ulvax_basic_files ulvax_basic_core)
ulvax_module(universe      universe      DEPS ulvax_script ulvax_astron_orbit ulvax_basic_mesh ulvax_basic_texture ulvax_basic_device ulvax_basic_files ulvax_basic_core)
ulvax_module(video         video         DEPS ulvax_gui ulvax_basic_sound ulvax_basic_texture ulvax_basic_device ulvax_basic_files ulvax_basic_core ulvax_platform_video)
ulvax_module(astron        astron        DEPS ulvax_universe ulvax_astron_orbit ulvax_engine ulvax_basic_device ulvax_basic_math ulvax_basic_files ulvax_basic_core)
# The tactical simulation and its AI: battles built from the universe. What it needs of the game
# flow above it (the network session) it reaches through small interfaces the game implements.
ulvax_module(tactical      tactical      DEPS ulvax_astron ulvax_universe ulvax_engine ulvax_script ulvax_basic_app ulvax_basic_mesh ulvax_basic_texture ulvax_basic_device ulvax_basic_sound ulvax_basic_math ulvax_basic_files ulvax_basic_core)
# The game object, game state and scene flow, saves, the network. Screens above it are created
# through the screen factory it declares and the programs register.
ulvax_module(game          game          DEPS ulvax_platform_net ulvax_tactical ulvax_astron ulvax_universe ulvax_video ulvax_gui ulvax_engine ulvax_basic_app ulvax_basic_device ulvax_basic_files ulvax_basic_core ulvax_script)
# The new GUI: renderer, widgets, controls and the common screens.
ulvax_module(newgui        newgui        DEPS ulvax_game ulvax_basic_app ulvax_basic_texture ulvax_basic_device ulvax_basic_math ulvax_basic_files ulvax_basic_core)
# The tactical HUD: the tactical screen, the player's commands and the HUD's panels.
ulvax_module(hud           hud           DEPS ulvax_newgui ulvax_tactical ulvax_game)
# The campaign and multiplayer screens (the main menu among them).
ulvax_module(screens       screens       DEPS ulvax_hud ulvax_newgui ulvax_game)
# The second program's drawing forms (flare read-back, mesh passes, blur), installed by its entry.
ulvax_module(d3d8          d3d8          DEPS ulvax_engine ulvax_basic_mesh ulvax_basic_texture ulvax_basic_device ulvax_basic_math ulvax_basic_core)

ulvax_check_module_layers()

# Everything the two programs link.
add_library(ulvax_all INTERFACE)
target_link_libraries(ulvax_all INTERFACE ulvax_screens ulvax_d3d8)

if(ULVAX_TESTS)
  # Helpers shared by the test suites (scratch folders, headless setup, image comparison).
  file(GLOB testsupport_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  add_library(ulvax_testsupport STATIC ${testsupport_srcs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(ulvax_testsupport PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(ulvax_testsupport PUBLIC PkgConfig::PNG GTest::gtest)
  # Only this one file holds the absolute folders, so the suites themselves compile alike in any clone.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp PROPERTIES COMPILE_DEFINITIONS
    "ULVAX_DEFAULT_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\";ULVAX_DEFAULT_BINARY_DIR=\"${PROJECT_BINARY_DIR}\"")
endif()
