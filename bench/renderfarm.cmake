# The round trip of a render-farm package request through the master's
# connection thread, beside a bare five-byte exchange over the same kind of
# socket.
vz_bench(renderfarm editor)
