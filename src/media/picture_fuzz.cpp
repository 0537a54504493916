// Content pictures, one target per format: each target writes its format's signature over the start of
// the input, so that every input reaches that format's decoder (the fixtures of the other formats become
// inputs of this one).
#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "media/picture_decode.h"
#include "testing/fuzz/fuzz_target.h"

namespace {

struct Mark {
  std::size_t at;
  std::string_view bytes;
};

int decodeAs(const std::uint8_t* data, std::size_t size, std::initializer_list<Mark> marks) {
  std::vector<std::uint8_t> in(data, data + size);
  for (const Mark& m : marks) {
    if (in.size() < m.at + m.bytes.size()) in.resize(m.at + m.bytes.size());
    std::copy(m.bytes.begin(), m.bytes.end(), in.begin() + static_cast<std::ptrdiff_t>(m.at));
  }
  auto pic = lw::decodePicture(std::span<const std::uint8_t>(in));
  if (pic) {
    lw::fuzz::check(pic->w > 0 && pic->h > 0 && pic->stride == 4 * pic->w &&
                        pic->pix.size() == static_cast<std::size_t>(pic->stride * pic->h),
                    "a decoded picture holds w x h pixels");
  }
  return 0;
}

}  // namespace

LW_FUZZ_TARGET(picture_png, "src/media/testdata/pictures") {
  return decodeAs(data, size, {{0, std::string_view("\x89PNG\r\n\x1a\n", 8)}});
}

LW_FUZZ_TARGET(picture_jpeg, "src/media/testdata/pictures") {
  return decodeAs(data, size, {{0, "\xff\xd8\xff"}});
}

LW_FUZZ_TARGET(picture_gif, "src/media/testdata/pictures") {
  return decodeAs(data, size, {{0, "GIF89a"}});
}

LW_FUZZ_TARGET(picture_webp, "src/media/testdata/pictures") {
  return decodeAs(data, size, {{0, "RIFF"}, {8, "WEBP"}});
}
