gatelog_add_bench(bench_natfis SOURCES ${CMAKE_CURRENT_LIST_DIR}/NatFISBench.cpp LIBS gl_scoring)
target_include_directories(bench_natfis PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_natfis PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_natfis blank_db3)
