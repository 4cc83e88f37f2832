vz_fuzz_target(filexml LIBS editor)
