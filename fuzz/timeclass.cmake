gatelog_add_fuzzer(fuzz_StrToRunTime SOURCES ${CMAKE_CURRENT_LIST_DIR}/StrToRunTimeFuzz.cpp LIBS gl_eventdata)
