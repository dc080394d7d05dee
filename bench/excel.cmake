# The spreadsheet export against a bare libxlsxwriter loop writing the same cells.
gatelog_add_bench(bench_excel SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExcelBench.cpp LIBS gl_applogic)
target_include_directories(bench_excel PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata ${PROJECT_SOURCE_DIR}/tests/app/logic)
target_compile_definitions(bench_excel PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_excel blank_db3)
