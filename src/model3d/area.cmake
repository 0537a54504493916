lw_area(model3d)
