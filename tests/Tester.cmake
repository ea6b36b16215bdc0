# The tester's form tests need the form class and its compiled-in data.
target_link_libraries(test_Tester PRIVATE tester_form)
