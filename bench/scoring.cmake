gatelog_add_bench(bench_scoring SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScoringBench.cpp LIBS gl_scoring)
