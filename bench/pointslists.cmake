# The combined gender file against a bare line split, and an archive fetched from the test FTP
# server against curl of the same URL.
gatelog_add_bench(bench_pointslists SOURCES ${CMAKE_CURRENT_LIST_DIR}/PointsListsBench.cpp
                  LIBS gl_pointslists Qt6::Network)
target_include_directories(bench_pointslists PRIVATE ${PROJECT_SOURCE_DIR}/tests/scoring/pointslists)
target_compile_definitions(bench_pointslists PRIVATE
  GATELOG_FTP_TEST_SERVER="${PROJECT_SOURCE_DIR}/tests/scoring/pointslists/ftp_test_server.py")
target_include_directories(bench_pointslists PRIVATE ${PROJECT_SOURCE_DIR}/tests/eventdata)
target_compile_definitions(bench_pointslists PRIVATE GATELOG_BLANK_DB3="${GATELOG_BLANK_DB3}")
add_dependencies(bench_pointslists blank_db3)
