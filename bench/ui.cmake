# Sorting the racer grid.
if(GATELOG_GUI)
  gatelog_add_bench(bench_ui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/StringRowGridBench.cpp
    LIBS gl_ui)
endif()
