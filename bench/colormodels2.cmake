# The 4:2:2 and float conversions at 1920x1080 beside libswscale.
pkg_check_modules(VZ_BENCH2_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
vz_bench(colormodels2 movcore PkgConfig::VZ_BENCH2_SWSCALE)
