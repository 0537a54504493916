#!/bin/sh
# Makes the picture fixtures of the picture cache tests (ImageMagick 6 and cwebp). Run in this folder.
set -e
IM=/usr/bin/convert
# 2 x 1 grey: 40 and 200.
$IM -size 1x1 xc:'gray(40)' -size 1x1 xc:'gray(200)' +append -depth 8 -define png:color-type=0 grey.png
# 2 x 1 16-bit RGB: (0x1234, 0x8000, 0xfedc) and white.
$IM -size 1x1 'xc:rgb(7.1106%,50.0008%,99.5666%)' -size 1x1 xc:white +append -depth 16 -define png:color-type=2 rgb16.png
# 3 x 1 RGBA: opaque red, half-transparent (straight 200, 100, 50, alpha 128), fully transparent green.
$IM -size 1x1 'xc:rgba(255,0,0,1)' -size 1x1 'xc:rgba(200,100,50,0.50196)' -size 1x1 'xc:rgba(0,255,0,0)' +append \
  -depth 8 -define png:color-type=6 alpha.png
# 32 x 16 JPEG, 4:2:0: left half (200, 60, 30), right half (20, 90, 220), quality 100.
$IM -size 16x16 'xc:rgb(200,60,30)' -size 16x16 'xc:rgb(20,90,220)' +append -quality 100 \
  -sampling-factor 2x2,1x1,1x1 yuv420.jpg
# GIF with two frames; the first is 2 x 1: blue and a transparent pixel.
$IM -size 1x1 'xc:rgb(0,0,255)' -size 1x1 xc:none +append \( -size 2x1 xc:yellow \) -loop 0 first.gif
# WebP: a lossless 2 x 1 (10, 20, 30) and half-transparent (straight 255, 128, 0, alpha 64); and a lossy flat
# 16 x 16 (100, 150, 200).
$IM -size 1x1 'xc:rgb(10,20,30)' -size 1x1 'xc:rgba(255,128,0,0.25098)' +append src.png
cwebp -quiet -lossless -exact src.png -o lossless.webp
$IM -size 16x16 'xc:rgb(100,150,200)' flat.png
cwebp -quiet -q 100 flat.png -o lossy.webp
rm -f src.png flat.png
