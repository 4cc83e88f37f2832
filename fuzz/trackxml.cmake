vz_fuzz_target(trackxml LIBS editor)
