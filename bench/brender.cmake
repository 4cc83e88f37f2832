# Background rendering through its own node: a 1080p project rendered into
# JPEG frames beside ffmpeg writing the same frames with the same threads,
# and the wait for the first frame after an edit while the node runs.
vz_bench(brender editor)
add_dependencies(bench_brender vizavuv)
target_compile_definitions(bench_brender PRIVATE VIZAVUV_PROGRAM="$<TARGET_FILE:vizavuv>")
