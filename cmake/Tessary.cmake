# Helpers shared by the folders of the tree.

# The subsystem targets that make up libtessary.so, in link order.
set(TESSARY_SUBSYSTEMS "" CACHE INTERNAL "")

# tessary_subsystem(NAME [DEPENDS target...]): one static library made of
# every source under the calling folder, linked whole into libtessary.so.
function(tessary_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    return()  # a folder whose first sources have not been written yet
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set(TESSARY_SUBSYSTEMS ${TESSARY_SUBSYSTEMS} ${name} CACHE INTERNAL "")
endfunction()

# tessary_sdk_library(TARGET FILE_NAME [DEPENDS target...]): a run-time
# library under SDK/ with the file name the kernel loads it by.
function(tessary_sdk_library name file_name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${file_name}
    LIBRARY_OUTPUT_DIRECTORY ${TESSARY_SDK_DIR})
  install(TARGETS ${name} LIBRARY DESTINATION ${TESSARY_INSTALL_MODULE_DIR}/SDK)
  tessary_runtime_library(${name})
endfunction()

# tessary_runtime_library(TARGET): a library that programs load at run time
# rather than link; every test program and the demo are built after it.
function(tessary_runtime_library name)
  set_property(GLOBAL APPEND PROPERTY TESSARY_RUNTIME_LIBRARIES ${name})
endfunction()

# tessary_test_suite(LABEL [NAME program] [DIRECTORY folder] [DEPENDS target...]):
# one test program (default LABEL_tests) made of every source under the folder
# (default the calling one); each case runs in its own process under LABEL.
function(tessary_test_suite label)
  cmake_parse_arguments(ARG "" "NAME;DIRECTORY" "DEPENDS" ${ARGN})
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIRECTORY}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(name ${label}_tests)
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tessary_test_support ${ARG_DEPENDS})
  get_property(runtime_libraries GLOBAL PROPERTY TESSARY_RUNTIME_LIBRARIES)
  if(runtime_libraries)
    add_dependencies(${name} ${runtime_libraries})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 120)
endfunction()

# tessary_add_child_folders(): adds every child folder that has a CMakeLists.txt.
function(tessary_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tessary_test_suite_per_child(LABEL [DEPENDS target...]): one test program per
# child folder of the calling folder, named LABEL_CHILD_tests, all under LABEL,
# so a half-written test in one folder never stops the others from building.
function(tessary_test_suite_per_child label)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child})
      get_filename_component(child_name ${child} NAME)
      tessary_test_suite(${label} NAME ${label}_${child_name}_tests DIRECTORY ${child} ${ARGN})
    endif()
  endforeach()
endfunction()
