# renderer, player and projector output
lw_area(render)
# The media row kernel's loops are written for the vectoriser.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/render/media_row_kernel.cpp PROPERTIES COMPILE_OPTIONS "-O3")
