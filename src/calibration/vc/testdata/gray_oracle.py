#!/usr/bin/env python3
"""Decodes Gray-code pictures with OpenCV's own structured-light decoder, as an independent check of ours.

Usage: gray_oracle.py DIR. DIR holds meta.txt ("W H PW PH STEP"), the pictures pic_NNN.u8 (W x H bytes each,
OpenCV's order: column bits normal/inverse from the coarsest, then row bits, then white, then black) and
receives decoded.i32: (x, y, column, row) for every decoded pixel on the STEP grid.
"""
import sys

import cv2
import numpy as np


def main(d):
    W, H, PW, PH, step = (int(v) for v in open(f"{d}/meta.txt").read().split())
    gc = cv2.structured_light.GrayCodePattern_create(PW, PH)
    n = gc.getNumberOfPatternImages()
    pics = [np.fromfile(f"{d}/pic_{i:03d}.u8", dtype=np.uint8).reshape(H, W) for i in range(n)]
    gc.setWhiteThreshold(2)
    out = []
    for y in range(0, H, step):
        for x in range(0, W, step):
            err, p = gc.getProjPixel(pics, x, y)
            if not err:
                out.append((x, y, int(p[0]), int(p[1])))
    np.array(out, dtype=np.int32).tofile(f"{d}/decoded.i32")


if __name__ == "__main__":
    main(sys.argv[1])
