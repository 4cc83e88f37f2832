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
# SERIAL runs the area's tests one at a time, alone.
function(vz_test_area area)
  cmake_parse_arguments(A "SERIAL" "TIMEOUT" "LIBS;SOURCES" ${ARGN})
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
  # A test's ENVIRONMENT property keeps only the first entry of a list on
  # its way through test discovery, so the environment is set by running
  # the program under "cmake -E env" instead.
  set_target_properties(${_exe} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${VZ_TEST_ENVIRONMENT}")
  gtest_discover_tests(${_exe}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${area} TIMEOUT ${A_TIMEOUT} RUN_SERIAL ${A_SERIAL})
endfunction()

# A program that loads plug-ins. Plug-ins call into the program's
# subsystems, so the whole editor library goes into the program (not only
# the objects the program itself uses) and its symbols are exported to the
# shared objects it opens. A static toolkit (the fuzz build) goes into the
# program whole as well: the plug-ins use the program's copy, never one of
# their own.
#   vz_plugin_host(vizavuv)
function(vz_plugin_host target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor>")
  if(VZ_LIBRARY_TYPE STREQUAL "STATIC")
    # The editor library already names libvizavuv without the feature, so
    # the archive is taken whole through the linker's own switches.
    target_link_options(${target} PRIVATE "LINKER:--whole-archive"
                        "$<TARGET_FILE:libvizavuv>" "LINKER:--no-whole-archive")
  endif()
endfunction()

# A plug-in: a shared object NAME.plugin in OUTPUT_DIRECTORY; the program's
# classes it derives from and calls, the toolkit's among them, are resolved
# from the host program when it is loaded. It links with libvizavuv only
# where that is a shared library, the one the program loads too: a static
# one would give the plug-in a second copy of the toolkit, whose classes'
# tables and statics would stand beside the program's.
#   vz_plugin(gain SOURCES gain.cpp OUTPUT_DIRECTORY ${dir})
function(vz_plugin name)
  cmake_parse_arguments(A "" "OUTPUT_DIRECTORY;TARGET" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TARGET)
    set(A_TARGET plugin_${name})
  endif()
  add_library(${A_TARGET} MODULE ${A_SOURCES})
  if(VZ_LIBRARY_TYPE STREQUAL "STATIC")
    # The toolkit's headers and their libraries' headers, not its code.
    foreach(_usage INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
      set_property(TARGET ${A_TARGET} APPEND PROPERTY ${_usage}
                   "$<TARGET_PROPERTY:libvizavuv,INTERFACE_${_usage}>")
    endforeach()
  else()
    target_link_libraries(${A_TARGET} PRIVATE libvizavuv)
  endif()
  target_link_libraries(${A_TARGET} PRIVATE ${A_LIBS})
  set_target_properties(${A_TARGET} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ".plugin"
    LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY})
endfunction()

# Pictures drawn as SVG: each source is rendered to PNG with librsvg's
# rsvg-convert at build time and the PNGs are compiled into TARGET, packed
# as one picture archive (MODE archive) or as single pictures (MODE blobs);
# see cmake/PackPictures.cmake for the symbols.
#   vz_compiled_pictures(plugin_theme_ziz SYMBOL ziz_archive MODE archive SOURCES a.svg b.svg)
function(vz_compiled_pictures target)
  cmake_parse_arguments(A "" "SYMBOL;MODE" "SOURCES" ${ARGN})
  find_program(VZ_RSVG_CONVERT rsvg-convert REQUIRED)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${A_SYMBOL}_pictures)
  file(MAKE_DIRECTORY ${_dir})
  set(_pngs)
  foreach(_svg ${A_SOURCES})
    get_filename_component(_name ${_svg} NAME_WE)
    set(_png ${_dir}/${_name}.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${VZ_RSVG_CONVERT} --format=png --output=${_png} ${_svg}
      DEPENDS ${_svg} VERBATIM)
    list(APPEND _pngs ${_png})
  endforeach()
  string(REPLACE ";" "|" _list "${_pngs}")
  set(_cpp ${CMAKE_CURRENT_BINARY_DIR}/${A_SYMBOL}.cpp)
  add_custom_command(OUTPUT ${_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_cpp} -DSYMBOL=${A_SYMBOL} -DMODE=${A_MODE}
            -DPICTURES=${_list} -P ${CMAKE_SOURCE_DIR}/cmake/PackPictures.cmake
    DEPENDS ${_pngs} ${CMAKE_SOURCE_DIR}/cmake/PackPictures.cmake
    COMMENT "Packing the pictures of ${A_SYMBOL}" VERBATIM)
  # The target may belong to another folder, whose build sees the rule only
  # through a target of this one.
  add_custom_target(${A_SYMBOL}_pictures DEPENDS ${_cpp})
  add_dependencies(${target} ${A_SYMBOL}_pictures)
  get_target_property(_target_dir ${target} SOURCE_DIR)
  set_source_files_properties(${_cpp} DIRECTORY ${_target_dir} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${_cpp})
endfunction()
