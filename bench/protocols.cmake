gatelog_add_bench(bench_protocols SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProtocolsBench.cpp LIBS gl_protocols)
