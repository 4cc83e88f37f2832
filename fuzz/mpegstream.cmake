vz_fuzz_target(pgst LIBS pgst)
