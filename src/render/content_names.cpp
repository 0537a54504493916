#include "render/content_names.h"

#include <mutex>
#include <set>
#include <system_error>

#include "project/copy_pictures.h"

namespace lw {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::filesystem::path inside(const std::filesystem::path& dir, const std::string& base, ContentKind kind) {
  if (dir.empty()) return {};
  std::error_code ec;
  const auto p = dir / base;
  const auto st = std::filesystem::status(p, ec);
  if (ec) return {};
  if (kind == ContentKind::File ? !std::filesystem::is_regular_file(st) : !std::filesystem::is_directory(st)) return {};
  const auto real = std::filesystem::canonical(p, ec);
  if (ec) return {};
  const auto realDir = std::filesystem::canonical(dir, ec);
  if (ec || real.parent_path() != realDir) return {};
  return p;
}

}  // namespace

std::string unescape(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 2 < t.size()) {
      const int hi = hexValue(t[i + 1]), lo = hexValue(t[i + 2]);
      if (hi < 0 || lo < 0) return std::string(t);  // a bad escape leaves the whole text as it was
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
      continue;
    }
    out.push_back(t[i]);
  }
  return out;
}

std::optional<std::string> contentBaseName(std::string_view media) {
  // The last segment of the reference, percent-decoded, then its base name. Both separators count, so a
  // name written on another system, or an escaped separator, can never climb out of a content folder.
  if (const auto slash = media.rfind('/'); slash != std::string_view::npos) media = media.substr(slash + 1);
  std::string name = unescape(media);
  if (const auto sep = name.find_last_of("/\\"); sep != std::string::npos) name = name.substr(sep + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

std::filesystem::path resolveContent(const std::filesystem::path& contentDir, std::string_view media, ContentKind kind) {
  const auto base = contentBaseName(media);
  if (!base) return {};
  if (auto p = inside(contentDir, *base, kind); !p.empty()) return p;
  return inside(sharedContentDir(), *base, kind);
}

bool warnMissingFirst(const std::string& name) {
  static std::mutex mu;
  static std::set<std::string> seen;
  std::lock_guard lock(mu);
  return seen.insert(name).second;
}

}  // namespace lw
