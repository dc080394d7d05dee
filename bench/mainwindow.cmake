# The main window over real event files: start-up, opening a race, a burst of notifications.
if(GATELOG_GUI)
  gatelog_add_bench(bench_mainwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/MainWindowBench.cpp LIBS gl_appwin)
  target_include_directories(bench_mainwindow PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
  target_compile_definitions(bench_mainwindow PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
  add_dependencies(bench_mainwindow blank_db3)
endif()
