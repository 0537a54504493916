lw_area(ui)
