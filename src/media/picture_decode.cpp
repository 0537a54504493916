#include "media/picture_decode.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "base/format.h"

namespace lw {

namespace {

std::uint8_t premul8(std::uint32_t c, std::uint32_t a) {
  // On the 16-bit scale, as a 16-bit straight colour drawn over nothing; the high byte is kept.
  const std::uint32_t c16 = c * 0x101u, a16 = a * 0x101u;
  return static_cast<std::uint8_t>((c16 * a16 / 0xffffu) >> 8);
}

RGBAPicture emptyRGBA(std::int64_t w, std::int64_t h) {
  RGBAPicture p;
  p.w = w;
  p.h = h;
  p.stride = 4 * w;
  p.pix.assign(static_cast<std::size_t>(4 * w * h), 0);
  return p;
}

Result<RGBAPicture> newPicture(std::int64_t w, std::int64_t h, std::int64_t maxPixels, const char* kind) {
  if (w <= 0 || h <= 0) return fail(format("%s: empty picture", kind));
  if (w > maxPixels / h) return fail(format("%s: %dx%d picture is larger than the %d-pixel cap", kind, w, h, maxPixels));
  return emptyRGBA(w, h);
}

// ---- JPEG ----

struct JpegCtx {
  jpeg_error_mgr mgr{};
  std::jmp_buf jump;
  char err[JMSG_LENGTH_MAX] = {0};
};

void jpegError(j_common_ptr cinfo) {
  auto* c = reinterpret_cast<JpegCtx*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, c->err);
  std::longjmp(c->jump, 1);
}
void jpegMessage(j_common_ptr) {}

// Everything the decoder touches lives in this record, so a long jump out of libjpeg skips no destructor.
struct JpegJob {
  JpegCtx ctx;
  jpeg_decompress_struct cinfo{};
  std::span<const std::uint8_t> in;
  std::int64_t maxPixels = 0;
  bool headerOnly = false;  // stop after the header: size and colour model only
  bool tooLarge = false;
  std::int64_t w = 0, h = 0;
  bool cmyk = false;
  RGBAPicture out;
  std::vector<std::uint8_t> row;
};

// One decoded row in the output colour space to R, G, B, 255; the kind is decided once per row.
void convertJpegRow(J_COLOR_SPACE space, const std::uint8_t* s, int ch, std::int64_t w, std::uint8_t* o) {
  switch (space) {
    case JCS_GRAYSCALE:
      for (std::int64_t x = 0; x < w; ++x, o += 4, s += ch) o[0] = o[1] = o[2] = s[0], o[3] = 255;
      break;
    case JCS_RGB:
      for (std::int64_t x = 0; x < w; ++x, o += 4, s += ch) o[0] = s[0], o[1] = s[1], o[2] = s[2], o[3] = 255;
      break;
    case JCS_YCbCr:
      for (std::int64_t x = 0; x < w; ++x, o += 4, s += ch) {
        ycbcrFullRGB(s[0], s[1], s[2], &o[0], &o[1], &o[2]);
        o[3] = 255;
      }
      break;
    default:  // Adobe CMYK is stored inverted: each value is 255 minus the ink
      for (std::int64_t x = 0; x < w; ++x, o += 4, s += ch) {
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(s[c] * s[3] / 255);
        o[3] = 255;
      }
      break;
  }
}

bool jpegRun(JpegJob* j) {
  j->cinfo.err = jpeg_std_error(&j->ctx.mgr);
  j->ctx.mgr.error_exit = jpegError;
  j->ctx.mgr.output_message = jpegMessage;
  if (setjmp(j->ctx.jump)) {
    jpeg_destroy_decompress(&j->cinfo);
    return false;
  }
  jpeg_create_decompress(&j->cinfo);
  jpeg_mem_src(&j->cinfo, j->in.data(), static_cast<unsigned long>(j->in.size()));
  jpeg_read_header(&j->cinfo, TRUE);
  const std::int64_t w = j->cinfo.image_width, h = j->cinfo.image_height;
  const J_COLOR_SPACE in = j->cinfo.jpeg_color_space;
  const bool cmyk = in == JCS_CMYK || in == JCS_YCCK;
  j->w = w, j->h = h, j->cmyk = cmyk;
  if (j->headerOnly) {
    jpeg_destroy_decompress(&j->cinfo);
    return true;
  }
  if (w <= 0 || h <= 0 || w > j->maxPixels / h) {
    j->tooLarge = true;
    jpeg_destroy_decompress(&j->cinfo);
    return false;
  }
  // Colour stays in YCbCr so the full-range conversion below is the only one; chroma is repeated, not
  // smoothed, across its block.
  j->cinfo.out_color_space = cmyk ? JCS_CMYK : (in == JCS_GRAYSCALE ? JCS_GRAYSCALE : (in == JCS_RGB ? JCS_RGB : JCS_YCbCr));
  j->cinfo.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&j->cinfo);
  // No object with a destructor may live in this frame: an error jumps back to the setjmp above.
  j->out.w = w;
  j->out.h = h;
  j->out.stride = 4 * w;
  j->out.pix.assign(static_cast<std::size_t>(4 * w * h), 0);
  const int ch = j->cinfo.output_components;
  j->row.assign(static_cast<std::size_t>(w * ch), 0);
  while (j->cinfo.output_scanline < j->cinfo.output_height) {
    const std::int64_t y = j->cinfo.output_scanline;
    JSAMPROW rows[1] = {j->row.data()};
    jpeg_read_scanlines(&j->cinfo, rows, 1);
    convertJpegRow(j->cinfo.out_color_space, j->row.data(), ch, w, j->out.pix.data() + y * j->out.stride);
  }
  jpeg_finish_decompress(&j->cinfo);
  jpeg_destroy_decompress(&j->cinfo);
  return true;
}

Result<RGBAPicture> decodeJpeg(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
  auto job = std::make_unique<JpegJob>();
  job->in = bytes;
  job->maxPixels = maxPixels;
  if (!jpegRun(job.get())) {
    if (job->tooLarge) return fail(format("jpeg: picture is empty or larger than the %d-pixel cap", maxPixels));
    return fail(format("jpeg: %s", job->ctx.err));
  }
  return std::move(job->out);
}

// Straight alpha: colour as stored. Premultiplied: colour scaled by alpha on the 16-bit scale.
void premultiplyInPlace(RGBAPicture& pic) {
  for (std::size_t i = 0; i < pic.pix.size(); i += 4) {
    const std::uint8_t a = pic.pix[i + 3];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) pic.pix[i + c] = premul8(pic.pix[i + c], a);
  }
}

// ---- GIF ----

struct GifIn {
  std::span<const std::uint8_t> in;
  std::size_t at = 0;
};

int gifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<GifIn*>(gif->UserData);
  const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n < 0 ? 0 : n), s->in.size() - s->at);
  std::memcpy(out, s->in.data() + s->at, take);
  s->at += take;
  return static_cast<int>(take);
}

Result<RGBAPicture> decodeGif(std::span<const std::uint8_t> bytes, std::int64_t maxPixels) {
  GifIn src{bytes, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, gifRead, &err);
  if (!gif) return fail(format("gif: %s", GifErrorString(err)));
  struct Closer {
    GifFileType* g;
    ~Closer() {
      int e = 0;
      DGifCloseFile(g, &e);
    }
  } closer{gif};
  int transparent = -1;
  for (;;) {
    GifRecordType rec;
    if (DGifGetRecordType(gif, &rec) == GIF_ERROR) return fail(format("gif: %s", GifErrorString(gif->Error)));
    if (rec == TERMINATE_RECORD_TYPE) return fail("gif: no picture in the file");
    if (rec == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return fail(format("gif: %s", GifErrorString(gif->Error)));
      while (ext) {
        if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4) transparent = (ext[1] & 1) ? ext[4] : -1;
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return fail(format("gif: %s", GifErrorString(gif->Error)));
      }
      continue;
    }
    if (rec != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return fail(format("gif: %s", GifErrorString(gif->Error)));
    const std::int64_t w = gif->Image.Width, h = gif->Image.Height;
    const ColorMapObject* cmap = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!cmap) return fail("gif: no colour table");
    auto pic = newPicture(w, h, maxPixels, "gif");
    if (!pic) return std::unexpected(pic.error());
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    std::vector<std::int64_t> rows;
    if (gif->Image.Interlace) {
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (std::int64_t y = start; y < h; y += step) rows.push_back(y);
    } else {
      for (std::int64_t y = 0; y < h; ++y) rows.push_back(y);
    }
    for (std::int64_t y : rows) {
      if (DGifGetLine(gif, line.data(), static_cast<int>(w)) == GIF_ERROR)
        return fail(format("gif: %s", GifErrorString(gif->Error)));
      std::uint8_t* o = pic->pix.data() + y * pic->stride;
      for (std::int64_t x = 0; x < w; ++x, o += 4) {
        const int idx = line[static_cast<std::size_t>(x)];
        if (idx == transparent) continue;  // stays 0, 0, 0, 0
        if (idx >= cmap->ColorCount) return fail("gif: colour index outside the table");
        const GifColorType c = cmap->Colors[idx];
        o[0] = c.Red, o[1] = c.Green, o[2] = c.Blue, o[3] = 255;
      }
    }
    return std::move(*pic);
  }
}

// ---- WebP ----

Result<RGBAPicture> decodeWebp(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, AlphaForm alpha) {
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) return fail("webp: invalid header");
  auto pic = newPicture(f.width, f.height, maxPixels, "webp");
  if (!pic) return std::unexpected(pic.error());
  // Lossy WebP is limited-range video YUV: libwebp's own conversion gives its true colours.
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), pic->pix.data(), pic->pix.size(), static_cast<int>(pic->stride)))
    return fail("webp: decode failed");
  if (alpha == AlphaForm::Premultiplied) premultiplyInPlace(*pic);
  return std::move(*pic);
}

}  // namespace

void ycbcrFullRGB(std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
  const std::int32_t yy = static_cast<std::int32_t>(y) * 0x10101;
  const std::int32_t cb1 = static_cast<std::int32_t>(cb) - 128, cr1 = static_cast<std::int32_t>(cr) - 128;
  auto clip = [](std::int32_t v) -> std::uint8_t {
    if (v < 0) return 0;
    if (v > 0xffffff) return 255;
    return static_cast<std::uint8_t>(v >> 16);
  };
  *r = clip(yy + 91881 * cr1);
  *g = clip(yy - 22554 * cb1 - 46802 * cr1);
  *b = clip(yy + 116130 * cb1);
}

namespace {

// PNG samples (one per channel, widened to 16 bits as s·0x101 when 8-bit) to RGBA: grey spreads to all three
// colours, alpha is 0xffff without an alpha channel, and premultiplication happens on the 16-bit scale.
template <class Sample, bool Sixteen>
void pngPixelsToRGBA(const Sample* src, std::size_t n, int ch, AlphaForm alpha, std::uint8_t* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const Sample* s = src + i * static_cast<std::size_t>(ch);
    auto s16 = [&](int k) -> std::uint32_t { return Sixteen ? s[k] : s[k] * 0x101u; };
    std::uint32_t c[3], a = 0xffff;
    if (ch <= 2) {
      c[0] = c[1] = c[2] = s16(0);
      if (ch == 2) a = s16(1);
    } else {
      c[0] = s16(0), c[1] = s16(1), c[2] = s16(2);
      if (ch == 4) a = s16(3);
    }
    std::uint8_t* o = out + 4 * i;
    if (alpha == AlphaForm::Straight) {
      for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(c[k] >> 8);
    } else {
      for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>((c[k] * a / 0xffffu) >> 8);
    }
    o[3] = static_cast<std::uint8_t>(a >> 8);
  }
}

}  // namespace

RGBAPicture rgbaFromPng(const PngImage& img, AlphaForm alpha) {
  RGBAPicture p = emptyRGBA(img.w, img.h);
  const std::size_t n = static_cast<std::size_t>(img.w * img.h);
  if (img.sixteen) {
    pngPixelsToRGBA<std::uint16_t, true>(img.samples.data(), n, img.channels, alpha, p.pix.data());
  } else {
    pngPixelsToRGBA<std::uint16_t, false>(img.samples.data(), n, img.channels, alpha, p.pix.data());
  }
  return p;
}

RGBAPicture rgbaFromPngRows(const PngRows& rows, AlphaForm alpha) {
  RGBAPicture p = emptyRGBA(rows.w, rows.h);
  const std::size_t n = static_cast<std::size_t>(rows.w * rows.h);
  if (rows.sixteen) {
    std::vector<std::uint16_t> wide(n * static_cast<std::size_t>(rows.channels));
    std::memcpy(wide.data(), rows.raw.data(), wide.size() * 2);
    pngPixelsToRGBA<std::uint16_t, true>(wide.data(), n, rows.channels, alpha, p.pix.data());
  } else if (rows.channels == 4 && alpha == AlphaForm::Straight) {
    std::memcpy(p.pix.data(), rows.raw.data(), n * 4);  // already R, G, B, A as stored
  } else {
    pngPixelsToRGBA<std::uint8_t, false>(rows.raw.data(), n, rows.channels, alpha, p.pix.data());
  }
  return p;
}

Result<JpegHeader> readJpegHeader(std::span<const std::uint8_t> bytes) {
  auto job = std::make_unique<JpegJob>();
  job->in = bytes;
  job->headerOnly = true;
  if (!jpegRun(job.get())) return fail(format("jpeg: %s", job->ctx.err));
  return JpegHeader{job->w, job->h, job->cmyk};
}

Result<RGBAPicture> decodePicture(std::span<const std::uint8_t> b, std::int64_t maxPixels, AlphaForm alpha) {
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) {
    auto png = decodePngRows(b, maxPixels);
    if (!png) return std::unexpected(png.error());
    return rgbaFromPngRows(*png, alpha);
  }
  if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return decodeJpeg(b, maxPixels);
  if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0))
    return decodeGif(b, maxPixels);
  if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
    return decodeWebp(b, maxPixels, alpha);
  return fail("image: unknown format");
}

std::optional<std::vector<std::uint8_t>> alphaPlane(const RGBAPicture& pic) {
  std::vector<std::uint8_t> a(static_cast<std::size_t>(pic.w * pic.h));
  bool opaque = true;
  for (std::int64_t y = 0; y < pic.h; ++y)
    for (std::int64_t x = 0; x < pic.w; ++x) {
      const std::uint8_t v = pic.at(x, y)[3];
      a[static_cast<std::size_t>(y * pic.w + x)] = v;
      opaque = opaque && v == 255;
    }
  if (opaque) return std::nullopt;
  return a;
}

RGBAPicture downscaleRGBA(const RGBAPicture& src, std::int64_t w, std::int64_t h) {
  RGBAPicture out;
  if (w <= 0 || h <= 0 || src.w <= 0 || src.h <= 0) return out;
  out.w = w;
  out.h = h;
  out.stride = 4 * w;
  out.pix.assign(static_cast<std::size_t>(4 * w * h), 0);
  // Separable tent filter whose support is the reduction factor (at least one source pixel).
  struct Tap {
    std::int64_t i;
    float wgt;
  };
  auto weights = [](std::int64_t srcN, std::int64_t dstN) {
    std::vector<std::vector<Tap>> all(static_cast<std::size_t>(dstN));
    const double scale = static_cast<double>(srcN) / static_cast<double>(dstN);
    const double support = std::max(1.0, scale);
    for (std::int64_t d = 0; d < dstN; ++d) {
      const double centre = (static_cast<double>(d) + 0.5) * scale - 0.5;
      const std::int64_t lo = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(centre - support)));
      const std::int64_t hi = std::min<std::int64_t>(srcN - 1, static_cast<std::int64_t>(std::ceil(centre + support)));
      double sum = 0;
      auto& taps = all[static_cast<std::size_t>(d)];
      for (std::int64_t s = lo; s <= hi; ++s) {
        const double wgt = 1 - std::fabs(static_cast<double>(s) - centre) / support;
        if (wgt > 0) taps.push_back({s, static_cast<float>(wgt)}), sum += wgt;
      }
      if (taps.empty()) taps.push_back({std::clamp<std::int64_t>(std::llround(centre), 0, srcN - 1), 1}), sum = 1;
      for (auto& t : taps) t.wgt = static_cast<float>(t.wgt / sum);
    }
    return all;
  };
  const auto wx = weights(src.w, w), wy = weights(src.h, h);
  std::vector<float> rowsH(static_cast<std::size_t>(4 * w * src.h));
  for (std::int64_t y = 0; y < src.h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const auto& t : wx[static_cast<std::size_t>(x)]) {
        const std::uint8_t* s = src.at(t.i, y);
        for (int c = 0; c < 4; ++c) acc[c] += t.wgt * s[c];
      }
      for (int c = 0; c < 4; ++c) rowsH[static_cast<std::size_t>(4 * (y * w + x) + c)] = acc[c];
    }
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const auto& t : wy[static_cast<std::size_t>(y)])
        for (int c = 0; c < 4; ++c) acc[c] += t.wgt * rowsH[static_cast<std::size_t>(4 * (t.i * w + x) + c)];
      std::uint8_t* o = out.pix.data() + y * out.stride + 4 * x;
      for (int c = 0; c < 4; ++c) o[c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
      for (int c = 0; c < 3; ++c) o[c] = std::min(o[c], o[3]);  // stays premultiplied
    }
  return out;
}

}  // namespace lw
