# The compositor's canvas geometry beside libavutil's rational reduction,
# the step a player takes to place a picture by its aspect ratio.
pkg_check_modules(VZ_BENCH_COMPOSITOR REQUIRED IMPORTED_TARGET libavutil)
vz_bench(compositor editor PkgConfig::VZ_BENCH_COMPOSITOR)
