gatelog_add_bench(bench_timerlog SOURCES ${CMAKE_CURRENT_LIST_DIR}/TimerLogBench.cpp LIBS gl_eventdata)
target_include_directories(bench_timerlog PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_timerlog PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_timerlog blank_db3)
