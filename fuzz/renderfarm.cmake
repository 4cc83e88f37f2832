vz_fuzz_target(renderfarm LIBS editor)
