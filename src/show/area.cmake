lw_area(show)
