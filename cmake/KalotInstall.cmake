# Installs the libraries with their headers (see KalotHeaders), the CMake package KalotButton
# with its version file, and the pkg-config files kalotbutton.pc (headless),
# kalotbutton-sdl.pc (with the SDL2 window system and ours for Wayland) and kalotbutton-access.pc (with the bridge to
# the accessibility bus).
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KalotButton)
get_property(libraries GLOBAL PROPERTY KALOT_LIBRARIES)
install(TARGETS ${libraries} EXPORT KalotButtonTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(EXPORT KalotButtonTargets NAMESPACE KalotButton:: DESTINATION ${package_dir} COMPONENT Development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KalotButtonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/KalotButtonConfig.cmake INSTALL_DESTINATION ${package_dir})
# Minor versions may still change the interface while the major version is 0.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KalotButtonConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/KalotButtonConfig.cmake
  ${PROJECT_BINARY_DIR}/package/KalotButtonConfigVersion.cmake
  DESTINATION ${package_dir} COMPONENT Development)

# The pkg-config file finds the prefix from its own place, so the installed tree can move.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(KALOT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(KALOT_PC_PREFIX "\${pcfiledir}/${up}")
endif()
# Highest layer first, so that static libraries link in order. kalotbutton is headless;
# kalotbutton-sdl adds the SDL2 window system in front of it.
set(KALOT_PC_LIBS "")
foreach(target kalot vcl_controls vcl_platform vcl_streaming vcl_graphics vcl_core)
  string(APPEND KALOT_PC_LIBS " -l$<TARGET_FILE_BASE_NAME:${target}>")
endforeach()
set(KALOT_PC_SDL_LIB "$<TARGET_FILE_BASE_NAME:vcl_sdl>")
set(KALOT_PC_WAYLAND_LIB "$<TARGET_FILE_BASE_NAME:vcl_wayland>")
set(KALOT_PC_ACCESS_LIB "$<TARGET_FILE_BASE_NAME:vcl_access>")
foreach(module kalotbutton kalotbutton-sdl kalotbutton-access)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${module}.pc.in ${PROJECT_BINARY_DIR}/package/${module}.pc.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/package/${module}.pc INPUT ${PROJECT_BINARY_DIR}/package/${module}.pc.in)
  install(FILES ${PROJECT_BINARY_DIR}/package/${module}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endforeach()
