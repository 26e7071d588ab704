# A large mission (the harness reads up to a megabyte): many objectives, locations added again and
# again, and many rules with block texts.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(WRITE "${OUT}/large.mission" "Name \"m_fz\"\ndeflocation \"fz_haven\"\nOBJECTIVES\n")
fuzz_seed_repeat(large.mission 300000 "  1{c}{i} \"Hold\"\n")
file(APPEND "${OUT}/large.mission" "END\n")
fuzz_seed_repeat(large.mission 200000 "addlocation \"fz_haven\"\n")
file(APPEND "${OUT}/large.mission" "rules\n")
fuzz_seed_repeat(large.mission 500000 "Rule Event e{c}_{i} :Action\n  M.x := M.x + {i}\n:end END\n")
file(APPEND "${OUT}/large.mission" "END\nEND\n")
