// The show-audio WAV path: the input is either a packed recording or a WAV file as it is decoded.
#include "audio/showaudio/show_audio_wav.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(showaudio_wav, "src/audio/testdata/showaudio_wav") {
  const std::string_view bytes = lw::fuzz::text(data, size);
  if (auto wav = lw::unpackEmbeddedWAV(bytes)) (void)lw::showAudioDecodeWAV("fuzz", *wav, 0, 1);
  (void)lw::showAudioDecodeWAV("fuzz", bytes, 0, 1);
  return 0;
}
