#include "mapping/scan_files.h"

#include "base/format.h"
#include "media/png_decode.h"

namespace lw {

namespace {

Result<PngImage> readGray16(const std::string& path) {
  auto img = decodePngFile(path);
  if (!img) return img;
  if (!img->isGray(16)) return fail(format("%s is not a 16-bit gray PNG", path));
  return img;
}

}  // namespace

Result<scanResult> loadScan(const ScanRef& ref) {
  auto x = readGray16(ref.xfile);
  if (!x) return std::unexpected(x.error());
  auto y = readGray16(ref.yfile);
  if (!y) return std::unexpected(y.error());
  scanResult s;
  s.W = x->w;
  s.H = x->h;
  s.ProjW = ref.projw;
  s.ProjH = ref.projh;
  s.BitsX = ref.bitsx;
  s.BitsY = ref.bitsy;
  s.ValidFrac = ref.validfrac;
  s.MeanConf = ref.meanconf;
  s.Mode = ref.mode;
  const auto n = static_cast<std::size_t>(s.W * s.H);
  s.PX.assign(x->samples.begin(), x->samples.end());
  s.PY.assign(n, 0);
  for (std::size_t i = 0; i < n && i < y->samples.size(); ++i) s.PY[i] = y->samples[i];
  s.Conf.assign(n, 0);
  if (auto c = decodePngFile(ref.conffile); c && c->isGray(8)) {
    for (std::size_t i = 0; i < n && i < c->samples.size(); ++i) s.Conf[i] = static_cast<std::uint8_t>(c->samples[i]);
  }
  s.Valid.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) s.Valid[i] = s.Conf[i] != 0;
  if (!ref.xrfile.empty() && !ref.yrfile.empty()) {
    auto xr = decodePngFile(ref.xrfile);
    auto yr = decodePngFile(ref.yrfile);
    if (xr && yr && xr->isGray(16) && yr->isGray(16) && xr->samples.size() >= n && yr->samples.size() >= n) {
      s.PXF.resize(n);
      s.PYF.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        s.PXF[i] = static_cast<float>(xr->samples[i]) / 16.0f;
        s.PYF[i] = static_cast<float>(yr->samples[i]) / 16.0f;
      }
    }
  }
  return s;
}

}  // namespace lw
