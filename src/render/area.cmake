# renderer, player and projector output; PNG decoding for masks and scans
lw_area(render PKG libpng libjpeg libwebp LIBS gif)
