# End to end: KalotTester in a real window on a private Xvfb display at scales 1, 2 and 1.5,
# driven with xdotool and compared with its own headless rendering. It runs in the optimised
# build only: the X11 and SDL libraries under it are not built for the sanitizers.
if(NOT KALOT_SANITIZE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME tester_e2e
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tester_e2e.py --app $<TARGET_FILE:KalotTester>
            --form ${PROJECT_SOURCE_DIR}/tester/Unit1.dfm)
  set_tests_properties(tester_e2e PROPERTIES TIMEOUT 400)
endif()
