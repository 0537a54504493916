# picture decoding (PNG, JPEG, GIF, WebP) and video decoding and conversion
lw_area(media PKG libpng libjpeg libwebp libavformat libavcodec libswscale libavutil LIBS gif)
