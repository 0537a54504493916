# show automation, timeline and director
lw_area(show)
