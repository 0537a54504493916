lw_area(wled)
