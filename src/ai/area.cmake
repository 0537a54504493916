lw_area(ai)
