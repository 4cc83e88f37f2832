vz_fuzz_target(textbox LIBS libvizavuv movcore)
