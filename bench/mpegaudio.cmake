# Layer II and layer III decoding beside libavcodec's float decoders of the
# same frames.
pkg_check_modules(VZ_BENCH_AVCODEC REQUIRED IMPORTED_TARGET libavcodec libavutil)
vz_bench(mpegaudio pgst PkgConfig::VZ_BENCH_AVCODEC)
