// The patterns of the AI services: the automatic-outline progress line, ComfyUI file names, OpenRouter
// model names and the 3D model service's asset ids.
#pragma once

namespace re2 {
class RE2;
}

namespace lw {

struct AiPatterns {
  const re2::RE2& aoFrameProgress;  // "frame N of M" of the automatic-outline process
  const re2::RE2& comfyFileName;    // a plain file name with an extension
  const re2::RE2& comfySubfolder;   // a fetched file's sub-folder (empty allowed; ".." refused apart)
  const re2::RE2& modelAssetID;     // 3D model service asset id, 1..191 characters
  const re2::RE2& openRouterModel;  // vendor/model once ":free" is removed
};

// Compiled once, at start-up.
const AiPatterns& aiPatterns();

}  // namespace lw
