lw_area(calibration)
