# renderer, player and projector output
lw_area(render)
# The row painter's span loops, like the effect sources, at -O3 (the rest of the renderer stays at -O2).
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/render/row_painter.cpp PROPERTIES COMPILE_OPTIONS "-O3")
