# Compositing at 1920x1080 beside memcpy, pixman's OVER and libswscale.
pkg_check_modules(VZ_BENCH_COMPOSITING REQUIRED IMPORTED_TARGET pixman-1 libswscale libavutil)
vz_bench(compositing editor PkgConfig::VZ_BENCH_COMPOSITING)
