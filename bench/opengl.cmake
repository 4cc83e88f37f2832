# Two and four 1080p tracks composited by the overlay engines and by the
# OpenGL command server on Mesa's software renderer, in the same run.
vz_bench(opengl editor)
