vz_fuzz_target(dvbtuner LIBS editor)
