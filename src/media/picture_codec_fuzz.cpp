// Pictures read into straight RGBA (PNG and JPEG): the header's size and the decoded picture agree.
#include "media/picture_codec.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(picture_straight, "src/media/testdata/pictures") {
  const std::string_view in = lw::fuzz::text(data, size);
  auto header = lw::readPictureHeader(in);
  auto pic = lw::decodePicture(in);
  if (!pic) return 0;
  lw::fuzz::check(header && header->width == pic->width && header->height == pic->height,
                  "a decoded picture has its header's size");
  lw::fuzz::check(pic->px.size() == 4 * static_cast<std::size_t>(pic->width) * static_cast<std::size_t>(pic->height),
                  "a decoded picture holds width x height pixels");
  return 0;
}
