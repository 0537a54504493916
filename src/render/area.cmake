# renderer, player and projector output
lw_area(render)
