# kalot_add_library(<target> [EXPORT_NAME <name>] [INTERFACE] <sources>...)
#
# One of the project's libraries: static, or shared with a soname and an $ORIGIN RUNPATH
# under BUILD_SHARED_LIBS; built with the project's warnings and sanitizers, which stay inside
# the build tree; known to programs that use it as KalotButton::<name> (the target's name
# unless EXPORT_NAME says otherwise), both after add_subdirectory and from the installed
# package. Files are named libkalot_<target>, so that generic names do not land in a shared
# library folder.
function(kalot_add_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "INTERFACE" "EXPORT_NAME" "")
  if(NOT ARG_EXPORT_NAME)
    set(ARG_EXPORT_NAME ${target})
  endif()
  if(ARG_INTERFACE)
    add_library(${target} INTERFACE)
  else()
    add_library(${target} ${ARG_UNPARSED_ARGUMENTS})
    # An ABI is kept within a minor version while the major version is 0.
    if(PROJECT_VERSION_MAJOR EQUAL 0)
      set(soversion ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
    else()
      set(soversion ${PROJECT_VERSION_MAJOR})
    endif()
    set(output_name kalot_${target})
    if(target STREQUAL "kalot")
      set(output_name kalot)
    endif()
    # Installed shared libraries find the ones they use beside themselves, wherever the
    # prefix is: a program's own RUNPATH does not reach its libraries' dependencies.
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name}
      VERSION ${PROJECT_VERSION} SOVERSION ${soversion} INSTALL_RPATH "$ORIGIN")
    target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:kalot_options>)
  endif()
  target_compile_features(${target} INTERFACE cxx_std_20)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${ARG_EXPORT_NAME})
  add_library(KalotButton::${ARG_EXPORT_NAME} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY KALOT_LIBRARIES ${target})
endfunction()
