# Headers are included as <kalot/...>, the way a program that uses the installed package
# includes them. In the build tree each library gets an include folder of its own in which
# only its own source folder appears (as a link) under its public path, so a library sees
# just its own headers and those of the libraries it links: an include of a higher layer
# fails to compile.
include(GNUInstallDirs)

# kalot_public_headers(<target> <public path> [HEADERS <file>...])
# Installs the given headers of the current source folder (all of them when none are
# named) under include/<public path>.
function(kalot_public_headers target public_path)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "HEADERS")
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${public_path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${public_path} SYMBOLIC)
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${root}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT ARG_HEADERS)
    file(GLOB ARG_HEADERS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  list(TRANSFORM ARG_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(KALOT_INSTALL)
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${public_path} COMPONENT Development)
  endif()
endfunction()
