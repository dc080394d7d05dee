gatelog_add_bench(bench_results SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResultsBench.cpp LIBS gl_cli)
target_include_directories(bench_results PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_results PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_results blank_db3)
