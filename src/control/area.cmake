lw_area(control)
