# The tester's form tests need the form class and its compiled-in data.
if(TARGET test_Tester AND TARGET tester_form)
  target_link_libraries(test_Tester PRIVATE tester_form)
endif()
