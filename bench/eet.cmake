# gatelog-cli eet against a bare read of the run's timer log.
gatelog_add_bench(bench_eet SOURCES ${CMAKE_CURRENT_LIST_DIR}/EETBench.cpp LIBS gl_cli)
target_include_directories(bench_eet PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata ${PROJECT_SOURCE_DIR}/tests/scoring/eet)
target_compile_definitions(bench_eet PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_eet blank_db3)
