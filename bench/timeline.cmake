# Redraws of a timeline of 1,000 edits at 1920x1080 beside a plain copy of
# a pixmap of that size to a window (the floor), and waveform extraction
# beside a plain read and min/max loop over the same file.
add_executable(bench_timeline bench_timeline.cpp)
target_link_libraries(bench_timeline PRIVATE benchmark::benchmark)
vz_plugin_host(bench_timeline)
add_dependencies(bench_timeline plugin_theme_ziz)
target_compile_definitions(bench_timeline PRIVATE VZ_PLUGIN_DIR="${VZ_PLUGIN_DIR}")
