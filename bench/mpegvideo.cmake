# MPEG-2 video decoding at 720x576 and 1920x1080 beside libavcodec's
# single-threaded decode of the same streams, in this process and as the
# ffmpeg program.
pkg_check_modules(VZ_BENCH_MPEGVIDEO REQUIRED IMPORTED_TARGET libavcodec libavutil)
vz_bench(mpegvideo pgst PkgConfig::VZ_BENCH_MPEGVIDEO)
