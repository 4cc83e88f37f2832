pkg_check_modules(MOVBENCH_AV REQUIRED IMPORTED_TARGET libavformat libavutil)
vz_bench(movcore movcore PkgConfig::MOVBENCH_AV)
