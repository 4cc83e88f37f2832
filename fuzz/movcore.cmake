vz_fuzz_target(quicktime LIBS movcore)
