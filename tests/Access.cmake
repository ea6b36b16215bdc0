# The accessibility bridge as screen readers use it: KalotTester and a small form in real
# windows on a private Xvfb display and a private session bus with the AT-SPI2 bus launcher,
# walked by a pyatspi client (Debian's python3, where python3-pyatspi is installed); and the
# tester without a bus, which runs as before and says nothing. Not in the sanitized
# builds: the X11 and SDL libraries under it are not built for the sanitizers.
if(NOT KALOT_SANITIZE AND NOT KALOT_TSAN)
  add_executable(access_form e2e/access_form.cpp)
  target_link_libraries(access_form PRIVATE vcl vcl_sdl vcl_access kalot_options)
  add_test(NAME access_e2e
    COMMAND dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/access_e2e.py
            --tester $<TARGET_FILE:KalotTester>
            --form-app $<TARGET_FILE:access_form> --message-source ${PROJECT_SOURCE_DIR}/tester/Unit1.cpp)
  set_tests_properties(access_e2e PROPERTIES TIMEOUT 300)
  # A real screen reader (Orca, scripts/deps access) drives KalotTester by real key presses and
  # says what it hears; its debug log is checked. Skipped (77) only when a tool is missing.
  add_test(NAME orca_e2e
    COMMAND dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/orca_e2e.py
            --tester $<TARGET_FILE:KalotTester> --message-source ${PROJECT_SOURCE_DIR}/tester/Unit1.cpp)
  set_tests_properties(orca_e2e PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()
# The headless suite also checks that without a bus nothing is installed.
target_link_libraries(test_Accessibility PRIVATE vcl_access)
target_link_libraries(test_BusWatcher PRIVATE vcl_access)
target_link_libraries(test_AtSpiKeys PRIVATE vcl_access PkgConfig::SYSTEMD Threads::Threads)
# The bridge on a private bus (dbus-daemon) with a registry of the test's own.
target_link_libraries(test_AtSpiBridge PRIVATE vcl_access PkgConfig::SYSTEMD)
