# The programs' shared behaviour is tested on the programs themselves.
if(TARGET test_Programs AND TARGET KalotTester)
  add_dependencies(test_Programs KalotTester)
endif()
if(TARGET test_CommandLine)
  target_link_libraries(test_CommandLine PRIVATE kalot_programs)
endif()
