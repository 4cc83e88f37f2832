vz_fuzz_target(batchfile LIBS editor)
