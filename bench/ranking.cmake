gatelog_add_bench(bench_ranking SOURCES ${CMAKE_CURRENT_LIST_DIR}/RankingBench.cpp LIBS gl_scoring)
