lw_area(show PKG libavformat libavcodec libswscale libavutil)
