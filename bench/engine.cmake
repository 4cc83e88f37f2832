# The video render thread compositing 1080p tracks beside ffmpeg's overlay
# of the same frames with the same threads.
vz_bench(vrender editor)
