gatelog_add_bench(bench_fisresults SOURCES ${CMAKE_CURRENT_LIST_DIR}/FISResultsBench.cpp LIBS gl_cli)
target_include_directories(bench_fisresults PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_fisresults PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_fisresults blank_db3)
