vz_fuzz_target(renderfarm LIBS editor)
vz_fuzz_target(brender LIBS editor)
