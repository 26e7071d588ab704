# Large seeds of the universe's entity sections: a megabyte of places, each with a ship and its
# captain; and a place that includes the harness's file that includes itself four times (4^16 opens
# without the bound on includes).
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(WRITE "${OUT}/places_1mb.system" "")
fuzz_seed_repeat(places_1mb.system 1000000
  "LOCATION Name \"l{c}_{i}\" Race 1\n  SHIP Name \"s{c}_{i}\" Race 1 Class 1 Devices 1 3 ;\n    NPC Name \"n{c}_{i}\" Rank 2 END\n  END\nEND\n")
file(WRITE "${OUT}/include_fan_out.system" "LOCATION Name \"fan\" Race 1\n#include \"fan.ini\"\nEND\n")
