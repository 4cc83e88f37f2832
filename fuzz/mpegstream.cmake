vz_fuzz_target(pgst LIBS pgst)
vz_fuzz_target(pgstaudio LIBS pgst)
vz_fuzz_target(pgsttoc LIBS pgst)
vz_fuzz_target(pgstifo LIBS pgst)
