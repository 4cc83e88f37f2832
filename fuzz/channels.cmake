vz_fuzz_target(channels LIBS editor)
