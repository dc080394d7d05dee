# One target per timer line filter and one for the event line dispatcher.
foreach(model comet s3 s4 tdc timy microgate)
  gatelog_add_fuzzer(fuzz_protocols_${model} SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProtocolsFilterFuzz.cpp LIBS gl_protocols)
  target_compile_definitions(fuzz_protocols_${model} PRIVATE FUZZ_MODEL="${model}")
endforeach()
gatelog_add_fuzzer(fuzz_protocols_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProtocolsDispatchFuzz.cpp LIBS gl_protocols)
