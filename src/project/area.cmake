lw_area(project)
