vz_fuzz_target(quicktime LIBS movcore)
vz_fuzz_target(movaudio LIBS movcore)
vz_fuzz_target(avi LIBS movcore)
vz_fuzz_target(mjpeg LIBS movcore)
