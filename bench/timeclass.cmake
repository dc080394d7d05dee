gatelog_add_bench(bench_timeclass SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimeClassBench.cpp LIBS gl_eventdata)
