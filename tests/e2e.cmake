# End to end: KalotTester in a real window on a private Xvfb display at scales 1, 2 and 1.5,
# driven with xdotool and compared with its own headless rendering; the same under a headless
# Wayland compositor at output scales 1 and 2 (its packages are the set `scripts/deps wayland`;
# without them the test says so and is skipped); and a form opened and closed on every video
# driver SDL offers. They run in the optimised build only: the X11, Wayland and SDL libraries
# under them are not built for the sanitizers.
if(NOT KALOT_SANITIZE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME tester_e2e
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tester_e2e.py --app $<TARGET_FILE:KalotTester>
            --form ${PROJECT_SOURCE_DIR}/tester/Unit1.dfm)
  set_tests_properties(tester_e2e PROPERTIES TIMEOUT 400)
  set(wayland_input)
  if(TARGET kalot_wayland_input)
    set(wayland_input --input $<TARGET_FILE:kalot_wayland_input>)
    add_test(NAME tester_e2e_wayland
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tester_e2e.py --display wayland
              --app $<TARGET_FILE:KalotTester> --form ${PROJECT_SOURCE_DIR}/tester/Unit1.dfm ${wayland_input})
    set_tests_properties(tester_e2e_wayland PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
    # An input method's composition and commit, and the wheel, on our Wayland window system.
    add_executable(e2e_input_form ${CMAKE_CURRENT_SOURCE_DIR}/e2e/input_form.cpp)
    target_link_libraries(e2e_input_form PRIVATE kalot vcl_sdl kalot_options)
    add_test(NAME input_method_e2e_wayland
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/input_method_e2e.py
              --program $<TARGET_FILE:e2e_input_form> --input $<TARGET_FILE:kalot_wayland_input>)
    set_tests_properties(input_method_e2e_wayland PROPERTIES TIMEOUT 200 SKIP_RETURN_CODE 77)
  endif()
  # The same program on a compositor that draws no window frames (weston's headless backend),
  # framed by libdecor on our side.
  add_test(NAME decoration_e2e_wayland
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/decoration_e2e.py --app $<TARGET_FILE:KalotTester>)
  set_tests_properties(decoration_e2e_wayland PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  add_test(NAME video_drivers
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/drivers_e2e.py --program $<TARGET_FILE:kalot_open_form>
            ${wayland_input})
  set_tests_properties(video_drivers PROPERTIES TIMEOUT 200)

  # Forms built in code in a real window at scales 1 and 2: the README's window and
  # examples/hello_dome, against kalot-render's images.
  add_executable(e2e_first_window ${CMAKE_CURRENT_SOURCE_DIR}/e2e/first_window.cpp)
  add_executable(e2e_hello_dome ${PROJECT_SOURCE_DIR}/examples/hello_dome/hello_dome.cpp)
  foreach(program e2e_first_window e2e_hello_dome)
    target_link_libraries(${program} PRIVATE kalot vcl_sdl kalot_options)
  endforeach()
  add_test(NAME first_window_e2e
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/first_window_e2e.py
            --first-window $<TARGET_FILE:e2e_first_window> --hello-dome $<TARGET_FILE:e2e_hello_dome>
            --render $<TARGET_FILE:kalot-render>)
  set_tests_properties(first_window_e2e PROPERTIES TIMEOUT 120)
endif()
