# The programs' shared behaviour is tested on the programs themselves.
if(TARGET test_Programs AND TARGET KalotTester)
  add_dependencies(test_Programs KalotTester)
endif()
foreach(suite test_CommandLine test_OutputFile)
  if(TARGET ${suite})
    target_link_libraries(${suite} PRIVATE kalot_programs)
  endif()
endforeach()
