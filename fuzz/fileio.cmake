vz_fuzz_target(mediafile LIBS editor)
