# Frame rotation beside a plain memory copy of the same frame.
vz_bench(rotateframe libvizavuv movcore)
