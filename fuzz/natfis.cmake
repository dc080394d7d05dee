gatelog_add_fuzzer(fuzz_NatFISRead SOURCES ${CMAKE_CURRENT_LIST_DIR}/NatFISReadFuzz.cpp LIBS gl_scoring)
