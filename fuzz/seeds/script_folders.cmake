# Large seeds of the script folders (the harness reads up to a megabyte; the first character of a file
# picks its folder, "0" the race tactics): a machine of many states, and many rules with block texts.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(WRITE "${OUT}/many_states.txt" "0machine \"m\"\n")
fuzz_seed_repeat(many_states.txt 1000000 "State s{c}_{i} tick 1 END\n")
file(APPEND "${OUT}/many_states.txt" "END\n")
file(WRITE "${OUT}/many_block_rules.txt" "0")
fuzz_seed_repeat(many_block_rules.txt 1000000 "Rule Event e{c}_{i} :Action\n  U.x := U.x + {i}\n:end END\n")
