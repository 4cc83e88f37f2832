vz_fuzz_target(theme LIBS libvizavuv movcore)
