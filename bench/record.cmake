# Recording from the capture stand-ins: 1080p30 Motion JPEG with 48 kHz
# audio paced to real time (frames behind), the same unpaced (times real
# time, beside ffmpeg copying the frames into a movie) and uncompressed
# 1080p writes (beside dd writing as many bytes to the same folder).
vz_bench(record editor)
