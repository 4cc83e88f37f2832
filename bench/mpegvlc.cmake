# The coefficient readers of the MPEG video decoder on their own.
vz_bench(mpegvlc pgst)
