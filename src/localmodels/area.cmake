lw_area(localmodels)
