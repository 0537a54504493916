lw_area(mapping)
