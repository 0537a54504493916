# effect core (arithmetic, ids, routers, legacy effects) and, later, the effect families
lw_area(effects)

# The effect arithmetic and span painters are the hot loops of a frame: -O3 for these sources alone (the
# project stays at -O2). Contraction stays off and there is no fast-math, so every result keeps its bits;
# -fno-math-errno only lets sqrt be the bare instruction (and vectorise), as nothing here reads errno.
file(GLOB_RECURSE LW_EFFECT_HOT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/effects/*.cpp)
list(FILTER LW_EFFECT_HOT EXCLUDE REGEX "_test\\.cpp$")
set_source_files_properties(${LW_EFFECT_HOT} PROPERTIES COMPILE_OPTIONS "-O3;-fno-math-errno")
# The span kernels also assume that no floating-point operation traps (values are unchanged; only flags,
# which nothing reads, may differ), so that comparisons and selects in their loops vectorise.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/effects/builtin/modern_spans.cpp
                            PROPERTIES COMPILE_OPTIONS "-O3;-fno-math-errno;-fno-trapping-math")
