lw_area(app)
