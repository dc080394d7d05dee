if(NOT TARGET gl_test_pgserver)
  add_library(gl_test_pgserver STATIC ${PROJECT_SOURCE_DIR}/tests/app/liveresults/PgTestServer.cpp)
  target_include_directories(gl_test_pgserver PUBLIC ${PROJECT_SOURCE_DIR}/tests/app/liveresults)
  target_link_libraries(gl_test_pgserver PUBLIC gl_liveresults PkgConfig::LIBPQ)
endif()
gatelog_add_bench(bench_liveresults SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveResultsBench.cpp
  LIBS gl_liveresults gl_test_pgserver)
target_include_directories(bench_liveresults PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/eventdata ${PROJECT_SOURCE_DIR}/tests/app/liveresults)
target_compile_definitions(bench_liveresults PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_liveresults blank_db3)
