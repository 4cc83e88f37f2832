# Helpers shared by the folders' CMakeLists.

# Adds every C and C++ source of the calling folder to TARGET.
function(vz_add_folder_sources target)
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_src)
    target_sources(${target} PRIVATE ${_src})
  endif()
endfunction()

# A library whose folders hold no source yet still has to build.
function(vz_finish_library target)
  get_target_property(_src ${target} SOURCES)
  if(NOT _src)
    set(_empty ${CMAKE_BINARY_DIR}/${target}_empty.c)
    file(WRITE ${_empty} "/* no sources yet */\n")
    target_sources(${target} PRIVATE ${_empty})
  endif()
endfunction()

# One test program for an area: every test_*.cpp of the calling folder,
# linked with gtest_main and the given libraries; each test case becomes a
# CTest test labelled with the area.
#   vz_test_area(colormodels LIBS movcore)
function(vz_test_area area)
  cmake_parse_arguments(A "" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(NOT _src AND NOT A_SOURCES)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(_exe test_${area})
  add_executable(${_exe} ${_src} ${A_SOURCES})
  target_link_libraries(${_exe} PRIVATE ${A_LIBS} vz_testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${_exe}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${area} TIMEOUT ${A_TIMEOUT}
               ENVIRONMENT "${VZ_TEST_ENVIRONMENT}")
endfunction()
