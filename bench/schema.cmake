gatelog_add_bench(bench_schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SchemaBench.cpp ${PROJECT_SOURCE_DIR}/tests/eventdata/OldFormatFixtures.cpp
  LIBS gl_eventdata)
target_include_directories(bench_schema PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_schema PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_schema blank_db3)
