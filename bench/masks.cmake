# Mask drawing and feathering at 1920x1080 beside cairo's even-odd fill.
pkg_check_modules(VZ_BENCH_MASKS REQUIRED IMPORTED_TARGET cairo)
vz_bench(masks editor PkgConfig::VZ_BENCH_MASKS)
