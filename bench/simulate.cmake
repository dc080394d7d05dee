# The timer simulator on a pseudo-terminal pair: a replay as fast as the port takes it against
# a bare write loop, and the lateness of its pace.
gatelog_add_bench(bench_simulate
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SimulateBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/timing/transport/PtyPair.cpp
  LIBS gl_cli)
target_include_directories(bench_simulate PRIVATE ${PROJECT_SOURCE_DIR}/tests/timing/transport)
