# The round trip of a render-farm package request through the master's
# connection thread, beside a bare five-byte exchange over the same kind of
# socket.
vz_bench(renderfarm editor)
# The farm's nodes are the built program.
add_dependencies(bench_renderfarm vizavuv)
target_compile_definitions(bench_renderfarm PRIVATE VIZAVUV_PROGRAM="$<TARGET_FILE:vizavuv>")
