# effect core (arithmetic, ids, routers, legacy effects) and, later, the effect families
lw_area(effects)
