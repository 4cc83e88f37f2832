# MPEG-2 video decoding at 720x576 and 1920x1080 beside ffmpeg's
# single-threaded decode of the same streams.
vz_bench(mpegvideo pgst)
