# Delay from a timer line written into a pseudo-terminal, or sent by the training link's peer,
# to its event on the main thread.
gatelog_add_bench(bench_transport
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TransportBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/timing/transport/PtyPair.cpp
    ${PROJECT_SOURCE_DIR}/tests/timing/transport/TcpPeer.cpp
  LIBS gl_transport)
target_include_directories(bench_transport PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/timing/transport ${PROJECT_SOURCE_DIR}/tests/timing/protocols
  ${PROJECT_SOURCE_DIR}/tests/app/settings)
