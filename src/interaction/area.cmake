lw_area(interaction)
