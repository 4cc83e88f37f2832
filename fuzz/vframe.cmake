vz_fuzz_target(vframe_png LIBS libvizavuv movcore)
