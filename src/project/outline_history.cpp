#include "project/outline_history.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <system_error>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"

namespace lw {

namespace fs = std::filesystem;

template <class IO>
void jsonFields(IO& io, outlineHistoryEntry& e) {
  io("id", e.ID);
  io("at", e.At);
  io("order", e.Order, json::omitEmpty);
  io("count", e.Count);
  io("fingerprint", e.Fingerprint);
  io("file", e.File);
  io("thumb", e.Thumb, json::omitEmpty);
  io("photo", e.Photo, json::omitEmpty);
  io("scene", e.Scene);
}

template <class IO>
void jsonFields(IO& io, outlineHistoryIndex& x) {
  io("version", x.Version);
  io("entries", x.Entries);
}

namespace {

constexpr int kIndent = 1;

std::string sha256Hex(std::string_view text) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : d) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// The final element of a name the index holds, whatever separators it uses; empty when it names no file.
std::string finalElement(const std::string& name) {
  std::size_t cut = name.find_last_of("/\\");
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  if (base == "." || base == "..") return {};
  return base;
}

bool hasHistoryPattern(const std::string& name, std::string_view ext) {
  return name.size() > 3 + ext.size() && name.starts_with("oh-") && name.ends_with(ext);
}

struct LockTable {
  std::mutex mu;
  std::map<std::string, std::unique_ptr<std::mutex>> locks;
};
LockTable& lockTable() {
  static LockTable t;
  return t;
}

struct SkipTable {
  std::mutex mu;
  std::map<std::string, int> pending;
};
SkipTable& skipTable() {
  static SkipTable t;
  return t;
}

void cancelSkipLocked(SkipTable& t, const std::string& key) {
  auto it = t.pending.find(key);
  if (it == t.pending.end()) return;
  if (it->second <= 1) {
    t.pending.erase(it);
  } else {
    --it->second;
  }
}

std::int64_t unixNanos(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::int64_t fileTimeNanos(const fs::path& p) {
  std::error_code ec;
  auto ft = fs::last_write_time(p, ec);
  if (ec) return 0;
  return unixNanos(std::chrono::file_clock::to_sys(ft));
}

outlineHistoryIndex rebuildIndex(const fs::path& folder) {
  outlineHistoryIndex idx;
  idx.Version = 1;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (hasHistoryPattern(name, ".json")) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    auto bytes = readFileAtomic(folder / name);
    if (!bytes) continue;
    auto set = decodeCustomObjectSet(*bytes);
    if (!set || set->Version != 1) continue;
    outlineHistoryEntry e;
    e.ID = name.substr(0, name.size() - 5);
    e.Order = fileTimeNanos(folder / name);
    e.At = e.Order / 1'000'000'000;
    e.Count = static_cast<std::int64_t>(set->Objects ? set->Objects->size() : 0);
    e.Fingerprint = outlineHistoryFingerprint(*set);
    e.File = name;
    if (fs::exists(folder / (e.ID + ".png"), ec)) e.Thumb = e.ID + ".png";
    e.Scene = set->Scene;
    idx.Entries.push_back(std::move(e));
  }
  std::stable_sort(idx.Entries.begin(), idx.Entries.end(),
                   [](const outlineHistoryEntry& a, const outlineHistoryEntry& b) { return a.Order > b.Order; });
  if (idx.Entries.size() > kOutlineHistoryKeep) idx.Entries.resize(kOutlineHistoryKeep);
  return idx;
}

const outlineHistoryEntry* findEntry(const std::vector<outlineHistoryEntry>& es, const std::string& id) {
  for (const outlineHistoryEntry& e : es) {
    if (e.ID == id) return &e;
  }
  return nullptr;
}

std::string localIdTime(std::chrono::system_clock::time_point t) {
  LocalTime lt = civilTime(t, false);
  return format("%04d%02d%02d-%02d%02d%02d", lt.year, lt.month, lt.day, lt.hour, lt.minute, lt.second);
}

}  // namespace

fs::path outlineHistoryDir(const fs::path& dataDir, const fs::path& projectPath) {
  std::string base = projectPath.filename().string();
  if (std::size_t dot = base.rfind('.'); dot != std::string::npos) base = base.substr(0, dot);
  if (base.empty() || base == ".") base = "project";
  return dataDir / "native-maps" / (base + ".outline-history");
}

std::string outlineHistoryFingerprint(const customObjectSet& set) {
  auto bytes = encodeCustomObjectSet(set);
  if (!bytes) return "invalid:" + bytes.error().message();
  return sha256Hex(*bytes);
}

std::mutex& outlineHistoryLock(const fs::path& folder) {
  LockTable& t = lockTable();
  std::lock_guard lk(t.mu);
  auto& slot = t.locks[folder.string()];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

std::string outlineHistorySkipKey(const fs::path& folder, const std::string& fingerprint) {
  return folder.string() + "|" + fingerprint;
}

void outlineHistorySkipNext(const fs::path& folder, const std::string& fingerprint) {
  SkipTable& t = skipTable();
  std::lock_guard lk(t.mu);
  ++t.pending[outlineHistorySkipKey(folder, fingerprint)];
}

bool outlineHistoryConsumeSkip(const fs::path& folder, const std::string& fingerprint) {
  SkipTable& t = skipTable();
  std::lock_guard lk(t.mu);
  std::string key = outlineHistorySkipKey(folder, fingerprint);
  if (t.pending.find(key) == t.pending.end()) return false;
  cancelSkipLocked(t, key);
  return true;
}

void outlineHistoryCancelSkip(const fs::path& folder, const std::string& fingerprint) {
  SkipTable& t = skipTable();
  std::lock_guard lk(t.mu);
  cancelSkipLocked(t, outlineHistorySkipKey(folder, fingerprint));
}

outlineHistoryIndex outlineHistoryReadIndex(const fs::path& folder) {
  if (auto bytes = readFileAtomic(folder / "index.json")) {
    outlineHistoryIndex idx;
    if (json::unmarshal(*bytes, idx) && idx.Version == 1) return idx;
  }
  return rebuildIndex(folder);
}

std::vector<outlineHistoryEntry> listOutlineHistory(const fs::path& folder) {
  std::lock_guard lk(outlineHistoryLock(folder));
  return outlineHistoryReadIndex(folder).Entries;
}

Result<customObjectSet> loadOutlineHistorySet(const fs::path& folder, const std::string& id) {
  std::lock_guard lk(outlineHistoryLock(folder));
  outlineHistoryIndex idx = outlineHistoryReadIndex(folder);
  const outlineHistoryEntry* e = findEntry(idx.Entries, id);
  if (e == nullptr) return fail(format("outline history entry %s not found", id));
  std::string name = finalElement(e->File);
  if (name.empty()) return fail(format("outline history entry %s unreadable: %v", id, "no snapshot file named"));
  auto bytes = readFileAtomic(folder / name);
  if (!bytes) return fail(errorf("outline history entry %s unreadable: %w", id, bytes.error()));
  auto set = decodeCustomObjectSet(*bytes);
  if (!set || set->Version != 1) return fail(format("outline history entry %s corrupt", id));
  return set;
}

fs::path outlineHistoryThumbPath(const fs::path& folder, const std::string& id) {
  std::lock_guard lk(outlineHistoryLock(folder));
  outlineHistoryIndex idx = outlineHistoryReadIndex(folder);
  const outlineHistoryEntry* e = findEntry(idx.Entries, id);
  if (e == nullptr || e->Thumb.empty()) return {};
  std::string name = finalElement(e->Thumb);
  if (name.empty()) return {};
  return folder / name;
}

PreparedOutlineVersion prepareOutlineVersion(const RgbaImage* thumb, const customObjectSet& set) {
  PreparedOutlineVersion v{outlineHistoryFingerprint(set), encodeCustomObjectSet(set, kIndent), std::nullopt,
                           static_cast<std::int64_t>(set.Objects ? set.Objects->size() : 0), set.Scene};
  if (thumb != nullptr) v.png = encodePNG(*thumb);
  return v;
}

Result<OutlineHistoryRecorded> recordOutlineHistory(const fs::path& folder, const RgbaImage* thumb,
                                                    const std::string& photoPath,
                                                    std::chrono::system_clock::time_point t,
                                                    const customObjectSet& set) {
  return commitOutlineVersion(folder, prepareOutlineVersion(thumb, set), photoPath, t);
}

Result<OutlineHistoryRecorded> commitOutlineVersion(const fs::path& folder, const PreparedOutlineVersion& v,
                                                    const std::string& photoPath,
                                                    std::chrono::system_clock::time_point t) {
  std::lock_guard lk(outlineHistoryLock(folder));
  const std::string& fp = v.fingerprint;
  if (outlineHistoryConsumeSkip(folder, fp)) {
    OutlineHistoryRecorded r;
    r.entry.Fingerprint = fp;
    return r;
  }
  outlineHistoryIndex idx = outlineHistoryReadIndex(folder);
  if (!idx.Entries.empty() && idx.Entries.front().Fingerprint == fp) {
    return OutlineHistoryRecorded{false, idx.Entries.front()};
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(errorf("outline history: could not create the history folder: %w", Error(ec.message())));
  fs::permissions(folder, fs::perms(0755), ec);

  const std::int64_t ns = unixNanos(t);
  outlineHistoryEntry e;
  e.ID = "oh-" + localIdTime(t) + "-" + sha256Hex(format("%s|%d", fp, ns)).substr(0, 6);
  e.At = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  e.Order = ns;
  e.Count = v.count;
  e.Fingerprint = fp;
  e.File = e.ID + ".json";
  e.Photo = photoPath;
  e.Scene = v.scene;

  if (!v.snapshot) return fail(errorf("outline history: could not encode the snapshot: %w", v.snapshot.error()));
  if (auto s = writeFileAtomic(folder / e.File, *v.snapshot); !s) {
    return fail(errorf("outline history: could not write the snapshot: %w", s.error()));
  }
  if (v.png) {
    if (const auto& png = *v.png; !png) {
      logf("WARN outline history: thumbnail for %s did not encode (%v) - the entry keeps its outlines without a "
           "picture.",
           e.ID, png.error());
    } else if (auto s = writeFileAtomic(folder / (e.ID + ".png"), *png); !s) {
      logf("WARN outline history: thumbnail for %s did not save (%v) - the entry keeps its outlines without a "
           "picture.",
           e.ID, s.error());
    } else {
      e.Thumb = e.ID + ".png";
    }
  }

  std::vector<outlineHistoryEntry> entries;
  entries.reserve(idx.Entries.size() + 1);
  entries.push_back(e);
  entries.insert(entries.end(), idx.Entries.begin(), idx.Entries.end());
  std::vector<outlineHistoryEntry> cut;
  if (entries.size() > kOutlineHistoryKeep) {
    cut.assign(entries.begin() + kOutlineHistoryKeep, entries.end());
    entries.resize(kOutlineHistoryKeep);
  }
  outlineHistoryIndex next{idx.Version, std::move(entries)};
  auto text = json::marshal(next, {.indent = kIndent});
  if (!text) return fail(errorf("outline history: could not encode the index: %w", text.error()));
  if (auto s = writeFileAtomic(folder / "index.json", *text); !s) {
    return fail(errorf("outline history: could not write the index: %w", s.error()));
  }
  // Only the history's own files go: an index naming anything else (the project, the photo, a file of
  // another folder) never makes the store delete it.
  for (const outlineHistoryEntry& old : cut) {
    if (std::string f = finalElement(old.File); hasHistoryPattern(f, ".json")) fs::remove(folder / f, ec);
    if (std::string th = finalElement(old.Thumb); hasHistoryPattern(th, ".png")) fs::remove(folder / th, ec);
  }
  return OutlineHistoryRecorded{true, std::move(e)};
}

std::array<std::uint8_t, 4> histClassColor(const std::string& cls) {
  // Never destroyed: the history worker may still draw while the program exits.
  static const auto& kColors = *new std::map<std::string, std::array<std::uint8_t, 4>>{
      {"wall", {120, 160, 255, 255}},   {"ceiling", {180, 140, 255, 255}}, {"floor", {150, 110, 70, 255}},
      {"window", {90, 220, 255, 255}},  {"door", {255, 170, 60, 255}},     {"garage", {255, 120, 120, 255}},
      {"picture", {255, 230, 90, 255}}, {"mirror", {160, 255, 220, 255}},  {"mantle", {255, 140, 200, 255}},
      {"vent", {170, 170, 180, 255}},   {"cabinet", {200, 150, 90, 255}},  {"shelf", {140, 220, 140, 255}},
      {"curtain", {220, 160, 255, 255}}, {"tv", {90, 90, 110, 255}},       {"pumpkin", {255, 140, 30, 255}},
  };
  auto it = kColors.find(cls);
  return it == kColors.end() ? std::array<std::uint8_t, 4>{255, 255, 255, 255} : it->second;
}

bool histFinite(double x) { return std::isfinite(x); }

void drawLineHist(RgbaImage& img, std::array<std::uint8_t, 4> colour, int width, double x0, double y0, double x1,
                  double y1) {
  if (!histFinite(x0) || !histFinite(y0) || !histFinite(x1) || !histFinite(y1)) return;
  const double W = img.W, H = img.H;
  x0 = std::clamp(x0, -1.0, W);
  x1 = std::clamp(x1, -1.0, W);
  y0 = std::clamp(y0, -1.0, H);
  y1 = std::clamp(y1, -1.0, H);
  const double dx = x1 - x0, dy = y1 - y0;
  // Clamped coordinates keep every value below the picture size, so the conversions are in range.
  int steps = static_cast<int>(std::max(std::fabs(dx), std::fabs(dy))) + 1;
  if (steps <= 0) steps = 1;
  const int r = width / 2;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const int cx = static_cast<int>(std::round(x0 + t * dx));
    const int cy = static_cast<int>(std::round(y0 + t * dy));
    for (int y = cy - r; y <= cy + r; ++y) {
      if (y < 0 || y >= img.H) continue;
      for (int x = cx - r; x <= cx + r; ++x) {
        if (x < 0 || x >= img.W) continue;
        std::copy(colour.begin(), colour.end(), img.at(x, y));
      }
    }
  }
}

RgbaImage renderOutlineHistoryThumb(const RgbaImage* photo, int w, int h, const customObjectSet& set) {
  w = std::max(w, 8);
  h = std::max(h, 8);
  RgbaImage img = RgbaImage::filled(w, h, 20, 22, 30, 255);
  int dw = w, dh = h, ox = 0, oy = 0;
  if (photo != nullptr && photo->W > 0 && photo->H > 0) {
    const std::int64_t PW = photo->W, PH = photo->H;
    const double s = std::min(static_cast<double>(w) / PW, static_cast<double>(h) / PH);
    // Both products are at most the thumbnail size (plus rounding), so they convert safely.
    dw = std::max(1, static_cast<int>(static_cast<double>(PW) * s));
    dh = std::max(1, static_cast<int>(static_cast<double>(PH) * s));
    dw = std::min(dw, w);
    dh = std::min(dh, h);
    ox = (w - dw) / 2;
    oy = (h - dh) / 2;
    for (int i = 0; i < dh; ++i) {
      const std::int64_t py = i * PH / dh;
      for (int j = 0; j < dw; ++j) {
        const std::int64_t px = j * PW / dw;
        std::copy_n(photo->at(static_cast<int>(px), static_cast<int>(py)), 4, img.at(ox + j, oy + i));
      }
    }
  }
  if (!set.Objects) return img;
  for (const Surface& s : *set.Objects) {
    const Points* pts = (s.poly && s.poly->size() >= 3) ? &s.poly : &s.quad;
    if (!*pts || (*pts)->size() <= 2) continue;
    const auto& p = **pts;
    const auto colour = histClassColor(s.cls);
    for (std::size_t j = 0; j < p.size(); ++j) {
      const Point& a = p[j];
      const Point& b = p[(j + 1) % p.size()];
      const double x0 = ox + dw * a[0], y0 = oy + dh * a[1], x1 = ox + dw * b[0], y1 = oy + dh * b[1];
      if (!histFinite(x0) || !histFinite(y0) || !histFinite(x1) || !histFinite(y1)) continue;
      drawLineHist(img, colour, 2, x0, y0, x1, y1);
    }
  }
  return img;
}

std::string outlineHistoryLabel(const outlineHistoryEntry& e, Size2 current) {
  using namespace std::chrono;
  system_clock::time_point t = e.Order > 0 ? system_clock::time_point(duration_cast<system_clock::duration>(nanoseconds(e.Order)))
                                           : system_clock::time_point(seconds(e.At));
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  LocalTime lt = civilTime(t, false);
  const char* mon = lt.month >= 1 && lt.month <= 12 ? kMonths[lt.month - 1] : "???";
  std::string when = format("%s %d %02d:%02d:%02d.%03d", mon, lt.day, lt.hour, lt.minute, lt.second, lt.millisecond);
  std::string out = format("%s - %d %s", when, e.Count, e.Count == 1 ? "outline" : "outlines");
  if (e.Photo.empty()) out += " (outlines only)";
  const Size2 zero{};
  if (current != zero && e.Scene != zero && e.Scene != current) out += format(" (! from %dx%d)", e.Scene[0], e.Scene[1]);
  return out;
}

}  // namespace lw
