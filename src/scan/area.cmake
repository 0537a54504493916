lw_area(scan)
