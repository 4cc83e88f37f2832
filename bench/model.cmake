# Project XML written and parsed beside libxml2 parsing the same text.
pkg_check_modules(VZ_BENCH_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
vz_bench(model editor PkgConfig::VZ_BENCH_LIBXML2)
