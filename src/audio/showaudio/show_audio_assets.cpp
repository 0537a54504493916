#include "audio/showaudio/show_audio_assets.h"

#include <algorithm>

namespace lw {

Result<std::string> readShowAudioEmbedded(std::string_view path) {
  const auto table = showAudioEmbeddedAssets();
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return std::string_view(a.path) < p; });
  if (it == table.end() || std::string_view(it->path) != path) {
    return std::unexpected(errNotExist.withMessage("open " + std::string(path) + ": file does not exist"));
  }
  return std::string(reinterpret_cast<const char*>(it->data), it->size);
}

// Digests of the recordings scripts/showaudio_synth.py makes; its test prints new ones after a change.
const std::map<std::string, showAudioAssetSpec>& showAudioMusicSpecs() {
  static const std::map<std::string, showAudioAssetSpec> specs{
      {"bugsim",
       {"bugsim_infestation_loop.wav", "2a519fa5bceaab062bb0eb433a70ca901cf019a205c2e04f88b0721bad130d74", 2116800}},
      {"playful", {"music_playful.wav", "02aba2c44d9af186f80e30efd088880609879de053d0d2ac3dc98eeaf4920c04", 2110855}},
      {"ghost", {"music_ghost.wav", "6cc061fd81878288f63f5558503c98de49cbea63c23ce92196920377f6d278ca", 1693440}},
      {"magic", {"music_magic.wav", "c7e427ad7ddbc388c8ff10c83d3f811f11d57ae983020ff8cbc042d276c4e1ca", 1629580}},
  };
  return specs;
}

const std::map<std::string, showAudioSFXSpec>& showAudioSFXSpecs() {
  static const std::map<std::string, showAudioSFXSpec> specs{
      {"ghost/arrive", {"ghost_arrive.wav", "261798bc0660b035ef16bac0b5efc6abb6e190f7d6736516ecbf78cf635f488f", 34795}},
      {"ghost/swell", {"ghost_swell.wav", "20381e539524879a736da2aab199752383f87bf59f16c0dcc1057fd4b3975b99", 142002}},
      {"playful/arrive",
       {"playful_arrive.wav", "5e0bccfe3c87ec7efdc01a8f2f7a4e893124973db36f9c296a2bedfe625a9bce", 44100}},
      {"playful/swell",
       {"playful_swell.wav", "6b2883aa008d629d13c7528205f15d521b96b95e4a1753385483f8113c7b5cf5", 88200}},
      {"magic/arrive", {"magic_arrive.wav", "70bc50c1eeb070b7c423a8b6aa8e36892cde20abef9b39c7d5d6a2209d372f9d", 57330}},
      {"magic/swell", {"magic_swell.wav", "8942e3b45443852438eceb00b16a96d2271592ca2c49ccb46bc30333407cfbae", 171990}},
      {"gentle/arrive",
       {"gentle_arrive.wav", "be145f662d115f91d6a29be2e7ce336506af61e2936007b4fb7f5ddb6f80e9f5", 148176}},
      {"gentle/swell",
       {"gentle_swell.wav", "22412ca3479892eee73078723807fc6c99b3271375e28ff8af2ccba943ee1f7b", 163170}},
  };
  return specs;
}

const std::set<std::string>& showAudioSFXReviewed() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> k;
    for (const auto& [key, spec] : showAudioSFXSpecs()) k.insert(key);
    return k;
  }();
  return keys;
}

Result<std::string> showAudioSFXRead(std::string_view file) {
  return readEmbeddedWAV(readShowAudioEmbedded, std::string(kShowAudioSFXDir) + std::string(file));
}

}  // namespace lw
