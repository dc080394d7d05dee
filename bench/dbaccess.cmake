gatelog_add_bench(bench_dbaccess SOURCES ${CMAKE_CURRENT_LIST_DIR}/DbAccessBench.cpp LIBS gl_eventdata)
target_include_directories(bench_dbaccess PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_dbaccess PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_dbaccess blank_db3)
