# The render controller writing a two-track 1080p project to Motion JPEG, and
# copying an unedited Motion JPEG track, beside ffmpeg doing the same work on
# the same sources with the same threads.
vz_bench(render editor)
