vz_fuzz_target(pgstvideo LIBS pgst)
