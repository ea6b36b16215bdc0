# Headers are included as <kalot/...>, the way a program that uses the installed package
# includes them, and that string is also the header's path in the repository: the project's
# one include root is the repository itself, and the installed tree mirrors it under
# include/. Which layer may include which is checked by scripts/check-layers (a test), from
# the manifest of installed headers written here.
include(GNUInstallDirs)

# kalot_public_headers(<target> [HEADERS <file>...])
# Makes the repository the include root of <target> and installs the given headers of the
# current source folder (all of its *.h when none are named) at their path relative to the
# repository, under include/. Every header it installs is listed in the build folder's
# public-headers.txt.
function(kalot_public_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "HEADERS")
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT ARG_HEADERS)
    file(GLOB ARG_HEADERS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  file(RELATIVE_PATH public_path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header ${ARG_HEADERS})
    set_property(GLOBAL APPEND PROPERTY KALOT_PUBLIC_HEADERS ${public_path}/${header})
  endforeach()
  list(TRANSFORM ARG_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(KALOT_INSTALL)
    install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${public_path} COMPONENT Development)
  endif()
endfunction()

# Writes build/public-headers.txt, one repository path a line, once every library is declared.
function(kalot_write_header_manifest)
  get_property(headers GLOBAL PROPERTY KALOT_PUBLIC_HEADERS)
  list(SORT headers)
  list(JOIN headers "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/public-headers.txt.new "${text}\n")
  file(COPY_FILE ${PROJECT_BINARY_DIR}/public-headers.txt.new ${PROJECT_BINARY_DIR}/public-headers.txt ONLY_IF_DIFFERENT)
endfunction()
