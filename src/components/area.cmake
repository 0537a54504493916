lw_area(components)
