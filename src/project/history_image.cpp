#include "project/history_image.h"

#include "media/picture_codec.h"

namespace lw {

RgbaImage RgbaImage::filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  RgbaImage img;
  img.W = w > 0 ? w : 0;
  img.H = h > 0 ? h : 0;
  img.Pix.resize(static_cast<std::size_t>(img.W) * img.H * 4);
  for (std::size_t i = 0; i < img.Pix.size(); i += 4) {
    img.Pix[i] = r;
    img.Pix[i + 1] = g;
    img.Pix[i + 2] = b;
    img.Pix[i + 3] = a;
  }
  return img;
}

namespace {

RgbaImage fromStraight(StraightPicture&& pic) {
  RgbaImage img;
  img.W = pic.width;
  img.H = pic.height;
  img.Pix = std::move(pic.px);
  return img;
}

Result<RgbaImage> decodeCapped(std::string_view bytes) {
  auto pic = lw::decodePicture(bytes, static_cast<std::int64_t>(kMaxDecodePixels));
  if (!pic) return fail(pic.error());
  return fromStraight(std::move(*pic));
}

}  // namespace

Result<std::string> encodePNG(const RgbaImage& img) {
  if (img.W <= 0 || img.H <= 0 || img.Pix.size() != static_cast<std::size_t>(img.W) * img.H * 4) {
    return fail("png: the picture is empty or malformed");
  }
  StraightPicture pic{img.W, img.H, img.Pix};
  return lw::encodePNG(pic);
}

Result<RgbaImage> decodePNG(std::string_view bytes) {
  auto hdr = readPictureHeader(bytes);
  if (!hdr) return fail(hdr.error());
  if (hdr->format != PictureFormat::PNG) return fail("png: not a PNG picture");
  return decodeCapped(bytes);
}

Result<RgbaImage> decodePicture(std::string_view bytes) { return decodeCapped(bytes); }

}  // namespace lw
