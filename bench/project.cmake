# Project saving, loading and an undo push beside libxml2 building a tree
# of the same text in the same process.
pkg_check_modules(VZ_BENCH_PROJECT_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
vz_bench(project editor PkgConfig::VZ_BENCH_PROJECT_LIBXML2)
