pkg_check_modules(AVBENCH_AV REQUIRED IMPORTED_TARGET libavcodec libavutil)
vz_bench(avcodecs movcore PkgConfig::AVBENCH_AV)
