# A full-HD frame put on screen through a shared-memory bitmap beside a bare
# XShmPutImage loop on the same connection.
vz_bench(toolkit libvizavuv movcore)
