lw_area(audio PKG zlib)

# The built-in show-audio recordings (gzip-packed WAV files made by scripts/showaudio_synth.py), compiled in
# as byte arrays.
file(GLOB_RECURSE lw_showaudio_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/showaudio/*.gz)
string(REPLACE ";" "|" lw_showaudio_asset_arg "${lw_showaudio_assets}")
set(lw_showaudio_gen ${CMAKE_BINARY_DIR}/generated/show_audio_embedded.cpp)
add_custom_command(
  OUTPUT ${lw_showaudio_gen}
  COMMAND ${CMAKE_COMMAND} -DOUT=${lw_showaudio_gen} -DROOT=${CMAKE_SOURCE_DIR} "-DFILES=${lw_showaudio_asset_arg}"
          -DHEADER=audio/showaudio/show_audio_assets.h -DFUNC=showAudioEmbeddedAssets
          -P ${CMAKE_SOURCE_DIR}/cmake/lw_embed.cmake
  DEPENDS ${lw_showaudio_assets} ${CMAKE_SOURCE_DIR}/cmake/lw_embed.cmake
  COMMENT "Embedding the show-audio recordings"
  VERBATIM)
target_sources(lw_audio PRIVATE ${lw_showaudio_gen})
