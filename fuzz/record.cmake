vz_fuzz_target(recordbatches LIBS editor)
