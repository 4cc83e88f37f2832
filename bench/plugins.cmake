# A LADSPA plug-in run through the adapter beside the same plug-in run
# directly on float buffers.
vz_bench(ladspa editor)
