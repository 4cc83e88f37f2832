# Motion JPEG fields on one and two worker threads, and one field beside a
# plain libjpeg raw-data loop over the same planes.
pkg_check_modules(VZ_BENCH_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
vz_bench(mjpeg movcore PkgConfig::VZ_BENCH_LIBJPEG)
