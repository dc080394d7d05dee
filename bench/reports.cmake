# The report output: PDF and text files against bare Qt.
if(GATELOG_GUI)
  gatelog_add_bench(bench_reports SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReportsBench.cpp LIBS gl_reports_render)
  target_include_directories(bench_reports PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
  target_compile_definitions(bench_reports PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
endif()
