# The built-in MPEG-4 encoder at 720x576 and 2 Mbit/s beside libavcodec's
# MPEG-4 encoder on one thread without B-frames, over the same clip.
pkg_check_modules(VZ_BENCH_MPEG4ENC REQUIRED IMPORTED_TARGET libavcodec libavutil)
vz_bench(mpeg4enc movcore PkgConfig::VZ_BENCH_MPEG4ENC)
