# renderer, player and projector output; PNG decoding for masks and scans
lw_area(render PKG libpng libjpeg libwebp LIBS gif)
# The row painter's span loops, like the effect sources, at -O3 (the rest of the renderer stays at -O2).
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/render/row_painter.cpp PROPERTIES COMPILE_OPTIONS "-O3")
