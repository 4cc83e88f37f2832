vz_fuzz_target(project LIBS editor)
