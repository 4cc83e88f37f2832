# The video render thread compositing 1080p tracks beside ffmpeg's overlay
# of the same frames with the same threads.
vz_bench(vrender editor)
# The audio render thread mixing 16 tracks beside sox mixing the same files.
vz_bench(arender editor)
# The sample-rate converter beside libswresample and libsamplerate.
pkg_check_modules(VZ_BENCH_RESAMPLE REQUIRED IMPORTED_TARGET libswresample libavutil samplerate)
vz_bench(resample editor PkgConfig::VZ_BENCH_RESAMPLE)
