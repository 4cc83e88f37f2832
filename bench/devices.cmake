# Playback conversion of double fragments into driver samples beside
# libswresample converting the same fragment.
pkg_check_modules(VZ_BENCH_SWRESAMPLE REQUIRED IMPORTED_TARGET libswresample libavutil)
vz_bench(audiodevice editor PkgConfig::VZ_BENCH_SWRESAMPLE)
