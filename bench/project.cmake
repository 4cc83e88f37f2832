# Project saving, loading and an undo push beside xmllint on the same file.
vz_bench(project editor)
