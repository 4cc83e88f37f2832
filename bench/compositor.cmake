# The compositor's canvas geometry beside libavutil's rational reduction,
# the step a player takes to place a picture by its aspect ratio, and its
# mask hit test beside cairo's test of a point against the same path, and
# the X11 video driver showing 1080p frames beside libswscale's scaling of
# them to the same canvas size.
pkg_check_modules(VZ_BENCH_COMPOSITOR REQUIRED IMPORTED_TARGET libavutil libswscale cairo)
vz_bench(compositor editor PkgConfig::VZ_BENCH_COMPOSITOR)

# Two 1080p tracks played to the X11 driver on a private X server: the
# real-time rate with the frames skipped, and the frames rendered and shown
# as fast as they come beside ffmpeg decoding and overlaying the same files.
vz_bench(playback editor)
