lw_area(render)
