# effect core (arithmetic, ids, routers, legacy effects) and, later, the effect families
lw_area(effects)

# The effect arithmetic and span painters are the hot loops of a frame: -O3 for these sources alone (the
# project stays at -O2). Contraction stays off and there is no fast-math, so every result keeps its bits.
file(GLOB_RECURSE LW_EFFECT_HOT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/effects/*.cpp)
list(FILTER LW_EFFECT_HOT EXCLUDE REGEX "_test\\.cpp$")
set_source_files_properties(${LW_EFFECT_HOT} PROPERTIES COMPILE_OPTIONS "-O3")
