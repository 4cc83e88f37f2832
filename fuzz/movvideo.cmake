vz_fuzz_target(movvideo LIBS movcore)
