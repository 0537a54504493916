lw_area(audio PKG zlib)
