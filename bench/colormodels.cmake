# Colour conversions at 1920x1080 beside libswscale's same pairs.
pkg_check_modules(VZ_BENCH_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
vz_bench(colormodels movcore PkgConfig::VZ_BENCH_SWSCALE)
