# renderer, player and projector output
lw_area(render)
# The media row kernel's and the row painter's span loops are written for the vectoriser: -O3 for them alone
# (the rest of the renderer stays at -O2), and no trapping floating point (values unchanged; only flags,
# which nothing reads, may differ), so that clamps and selects in the loops vectorise.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/render/media_row_kernel.cpp
                            ${CMAKE_SOURCE_DIR}/src/render/row_painter.cpp PROPERTIES COMPILE_OPTIONS
                            "-O3;-fno-trapping-math")
