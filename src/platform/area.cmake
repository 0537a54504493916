# The operating-system layer: SDL2 windows and events, Cairo/Pango drawing, processes, /proc readings,
# stack dumps (libbacktrace ships with g++), audio through the PulseAudio client library.
lw_area(platform PKG sdl2 x11 cairo pangocairo libpulse LIBS backtrace ${CMAKE_DL_LIBS})
