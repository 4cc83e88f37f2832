# The compositor's canvas geometry beside libavutil's rational reduction,
# the step a player takes to place a picture by its aspect ratio, and its
# mask hit test beside cairo's test of a point against the same path.
pkg_check_modules(VZ_BENCH_COMPOSITOR REQUIRED IMPORTED_TARGET libavutil cairo)
vz_bench(compositor editor PkgConfig::VZ_BENCH_COMPOSITOR)
