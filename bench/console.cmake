# The timing console end to end: a timer line on a pseudo-terminal to its finish committed, and a
# finish impulse's database work against a bare commit.
gatelog_add_bench(bench_console
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ConsoleBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/timing/transport/PtyPair.cpp
  LIBS gl_console gl_applogic)
target_include_directories(bench_console PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/timing/transport ${PROJECT_SOURCE_DIR}/tests/app/settings
  ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_console PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_console blank_db3)
