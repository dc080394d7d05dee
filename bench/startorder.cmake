# The Assign command (start order, bibs, snow seed, second-run order) against a bare transaction.
gatelog_add_bench(bench_startorder SOURCES ${CMAKE_CURRENT_LIST_DIR}/AssignBench.cpp LIBS gl_scoring)
target_include_directories(bench_startorder PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_startorder PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_startorder blank_db3)
