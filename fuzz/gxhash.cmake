vz_fuzz_target(gxhash LIBS libvizavuv)
