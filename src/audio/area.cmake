lw_area(audio)
