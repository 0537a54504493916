lw_area(camera)
