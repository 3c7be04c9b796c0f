# Written by src/frame/descriptors.py from include/plumb/registry.h: do not edit.
# The units each subsystem's modules, and each variant's procedures, are compiled in.
set(PLUMB_PARTS_batch 1)
set(PLUMB_PARTS_exact 1)
set(PLUMB_PARTS_homogeneous 2)
set(PLUMB_PARTS_matrices 2)
set(PLUMB_PARTS_quaternions 1)
set(PLUMB_PARTS_vectors 5)
set(PLUMB_VARIANT_PARTS 5)
