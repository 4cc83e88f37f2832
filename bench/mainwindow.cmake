# Time from exec to the mapped main window, beside a bare toolkit window
# program started the same way (the floor).
add_executable(bench_mainwindow bench_mainwindow.cpp)
target_link_libraries(bench_mainwindow PRIVATE libvizavuv benchmark::benchmark)
add_dependencies(bench_mainwindow vizavuv plugin_theme_ziz)
target_compile_definitions(bench_mainwindow PRIVATE
  VIZAVUV_PROGRAM="$<TARGET_FILE:vizavuv>")
