lw_area(project PKG libpng libjpeg)
