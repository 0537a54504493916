#include "effects/catalog/startup_lookups.h"

#include <cmath>
#include <sstream>

#include "base/atomic_file.h"
#include "base/format.h"

namespace lw {

NavLabels::NavLabels()
    : rows_{{"Calibrate projector image", "Calibrate projector"},
            {"Updates and logs", "Updates & logs"},
            {"Test Zezi Calibration", "Calibration test (Zezi)"}} {}

std::string NavLabels::label(std::string_view title) const {
  auto it = rows_.find(title);
  return it == rows_.end() ? std::string(title) : it->second;
}

void NavLabels::addSelf(std::string_view title) { rows_.insert_or_assign(std::string(title), std::string(title)); }

NavHeadings::NavHeadings()
    : rows_{{0, "1  SET UP"}, {2, "2  MAP & SCAN"}, {7, "3  BUILD THE SHOW"}, {16, "4  RUN IT"}, {19, "5  SYSTEM"}} {}

void NavHeadings::insertPage(int pos) {
  std::map<int, std::string> next;
  for (auto& [p, h] : rows_) next.emplace(p >= pos ? p + 1 : p, std::move(h));
  rows_ = std::move(next);
}

void NavHeadings::removePage(int pos) {
  std::map<int, std::string> next;
  for (auto& [p, h] : rows_) {
    int q = p > pos ? p - 1 : p;
    // A heading moved onto one that stayed at pos: keep the one that was there.
    next.emplace(q, std::move(h));
  }
  rows_ = std::move(next);
}

std::string_view NavHeadings::at(int pos) const {
  auto it = rows_.find(pos);
  return it == rows_.end() ? std::string_view() : std::string_view(it->second);
}

NavLabels& navLabelsForStartup() {
  static auto* n = new NavLabels;
  return *n;
}
NavHeadings& navHeadingsForStartup() {
  static auto* n = new NavHeadings;
  return *n;
}

const std::map<std::string, std::string, std::less<>>& pageSeasonContent() {
  static const auto* m = new std::map<std::string, std::string, std::less<>>{
      {"Halloween Loops", "loops:halloween"},
      {"Talking pumpkins", "loops:halloween"},
      {"Gloamhall", "pack:gloamhall"},
      {"Dia de Muertos", "pack:dia-de-muertos"},
  };
  return *m;
}

const std::map<int, std::pair<std::string, std::string>>& apiKeyProviders() {
  static const auto* m = new std::map<int, std::pair<std::string, std::string>>{
      {1, {"openrouter", "OpenRouter"}}, {2, {"razido", "Razido"}}, {3, {"huggingface", "Hugging Face"}}};
  return *m;
}

const std::map<std::string, std::string, std::less<>>& detectionComparisonExclusions() {
  static const auto* m = new std::map<std::string, std::string, std::less<>>{
      {"nvidia/nemotron-3.5-content-safety:free", "a safety checker, not an object finder"}};
  return *m;
}

bool detectionComparisonExcluded(std::string_view modelID) {
  return detectionComparisonExclusions().contains(modelID);
}

std::string_view firstLookForClass(std::string_view cls) {
  static const auto* m = new std::map<std::string, std::string, std::less<>>{
      {"garage", "m-blood"}, {"door", "m-portal"}, {"window", "m-fire"}, {"wall", "m-spectral"}, {"ceiling", "m-embers"}};
  auto it = m->find(cls);
  return it == m->end() ? std::string_view() : std::string_view(it->second);
}

const std::map<std::string, std::pair<std::string, std::string>, std::less<>>& segmentationModels() {
  static const auto* m = new std::map<std::string, std::pair<std::string, std::string>, std::less<>>{
      {"sam2t", {"facebook/sam2.1-hiera-tiny", "~156 MB"}},
      {"sam2l", {"facebook/sam2.1-hiera-large", "~898 MB"}},
  };
  return *m;
}

const std::map<std::string, std::pair<double, double>, std::less<>>& paperSizes() {
  static const auto* m = new std::map<std::string, std::pair<double, double>, std::less<>>{
      {"letter", {0.2159, 0.2794}}, {"a4", {0.21, 0.297}}, {"", {0, 0}}};
  return *m;
}

const std::set<std::string, std::less<>>& textureDownloadHosts() {
  // The Poly Haven download host and the two ambientCG download hosts.
  static const auto* s =
      new std::set<std::string, std::less<>>{"dl.polyhaven.org", "ambientcg.com", "acg-download.struffelproductions.com"};
  return *s;
}

bool textureDownloadAllowed(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() < scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  std::string_view rest = url.substr(scheme.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // No user information and no port: "host" exactly.
  if (authority.find_first_of("@:") != std::string_view::npos) return false;
  std::string host(authority);
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return textureDownloadHosts().contains(host);
}

const std::array<double, 3>& reliefDirection() {
  static const std::array<double, 3> d = [] {
    const double x = -0.5, y = -0.7, z = -1.0;
    const double n = std::sqrt(x * x + y * y + z * z);
    return std::array<double, 3>{x / n, y / n, z / n};
  }();
  return d;
}

// The digests below pin files this program does not ship yet. Until each is replaced by the digest of
// the real file, it is the SHA-256 of "unpinned:" + the name: well formed, and matched by no real file,
// so every verification against it fails closed.
const DigestPins& pinnedPythonPackages() {
  static const auto* m = new DigestPins{
      {"evo", "7365b5d2cd8930d4c902f0d015a5d8d49d194c2288de801fdbe2d023e2f44d60"},
  };
  return *m;
}

const DigestPins& pinnedElementPictures() {
  static const auto* m = new DigestPins{
      {"ai-p1-marigold-hero.jpg", "4d57068898303a544c06e86ff9f9c46485505265ef91696845fbdbc18d5fe772"},
      {"ai-p1-marigold-closeup.jpg", "b85eecf926f29b59341e76b95863c91ba2d56c44dc8a0727d49c7e572309a410"},
      {"dia-marigold.png", "ab57f0de418e244cf5723f8ba2bcc41c0251917e0eb2f2032634bd24f2ae9727"},
      {"dia-marigold-yellow.png", "1f8385ec85e6111c7374abaca5b1ef1d65dd920a8cb50a7db82ad2b53f83e07e"},
  };
  return *m;
}

const DigestPins& upscalerRuntimeFiles() {
  static const auto* m = new DigestPins{
      {"realesrgan-ncnn-vulkan.exe", "064f7815e5a1def09f1d8c0272b2541c54835acd65dec796fb7e782b1250bc15"},
      {"vcomp140.dll", "1ba0fd92c49a4c72e608f292217a95fdd15bd2235a95fe49bd4dbe84706b54df"},
      {"models/realesrgan-x4plus.bin", "1980937d70e70ef687085dd3af794050843da8f664683a1984e94521bc646b14"},
      {"models/realesrgan-x4plus.param", "019eb1579f3f3c7c5312e66c1e2320500d278d08fa5aa1455f8514e6af0c01dd"},
  };
  return *m;
}

namespace {
bool wellFormedDigest(std::string_view d) {
  if (d.size() != 64) return false;
  for (char c : d) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
}  // namespace

bool digestPinsWellFormed(const DigestPins& pins) {
  if (pins.empty()) return false;
  for (const auto& [name, digest] : pins) {
    if (name.empty() || !wellFormedDigest(digest)) return false;
  }
  return true;
}

Status verifyPinned(const DigestPins& pins, std::string_view name, std::string_view content) {
  auto it = pins.find(name);
  if (it == pins.end()) return fail(format("%s has no pinned digest", name));
  if (!wellFormedDigest(it->second)) return fail(format("the pinned digest of %s is malformed", name));
  std::istringstream in{std::string(content)};
  Result<std::string> got = buildStreamSHA256(in);
  if (!got) return fail(errorf("digest of %s: %w", name, got.error()));
  if (*got != it->second) return fail(format("%s does not match its pinned digest", name));
  return {};
}

Result<std::string> pinnedRequirement(std::string_view package) {
  auto it = pinnedPythonPackages().find(package);
  if (it == pinnedPythonPackages().end() || !wellFormedDigest(it->second))
    return fail(format("%s has no pinned digest", package));
  return format("%s --hash=sha256:%s", package, it->second);
}

}  // namespace lw
