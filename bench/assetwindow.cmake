# The asset window redrawing a listing of 2,000 media files with their
# thumbnails made, beside one bare XPutImage of the list's size (the floor).
add_executable(bench_assetwindow bench_assetwindow.cpp)
target_link_libraries(bench_assetwindow PRIVATE benchmark::benchmark)
vz_plugin_host(bench_assetwindow)
add_dependencies(bench_assetwindow plugin_theme_ziz)
target_compile_definitions(bench_assetwindow PRIVATE VZ_PLUGIN_DIR="${VZ_PLUGIN_DIR}")
