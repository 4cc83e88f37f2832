# Hinted keyframe look-ups on 100 000 keyframes beside std::map.
vz_bench(keyframes editor)
