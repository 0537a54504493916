lw_area(pumpkins)
