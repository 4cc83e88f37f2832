# Demultiplexing a 200 MB transport stream beside libavformat's reading of
# the same file.
pkg_check_modules(VZ_BENCH_AVFORMAT REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
vz_bench(mpegstream pgst PkgConfig::VZ_BENCH_AVFORMAT)
