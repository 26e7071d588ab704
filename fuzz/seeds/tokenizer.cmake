# Large seeds of the tokenizer's harness: a megabyte of every kind of token, and an include of the
# harness's file that includes itself four times (4^16 opens without the bound on includes).
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
file(WRITE "${OUT}/tokens_1mb.ini" "")
fuzz_seed_repeat(tokens_1mb.ini 1000000
  "word_{c}_{i} 1{c}{i} -{i}.5e3 \"text {c} {i}\" 'q{i}' 0x{i} #FuzzWhole #{i} ; < 1, 2 > // note\n/* {c} */ END\n")
file(WRITE "${OUT}/include_fan_out.ini" "first #include \"fan.ini\" last\n")
