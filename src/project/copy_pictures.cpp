#include "project/copy_pictures.h"

#include <atomic>
#include <fstream>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

#include "base/format.h"
#include "base/log.h"

namespace fs = std::filesystem;

namespace lw {
namespace {

std::atomic<std::shared_ptr<const fs::path>>& sharedDirSlot() {
  static std::atomic<std::shared_ptr<const fs::path>> slot{std::make_shared<const fs::path>()};
  return slot;
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Copies src to dst through a temporary file beside dst; returns the bytes copied or an error text.
bool copyOne(const fs::path& src, const fs::path& dst, std::uint64_t& bytes, std::string& why) {
  std::ifstream in(src, std::ios::binary);
  if (!in) {
    why = "cannot open the source";
    return false;
  }
  static std::atomic<unsigned> seq{0};
  std::random_device rd;
  fs::path tmp = dst;
  tmp += format(".%d%d.tmp", rd() % 1000000, seq.fetch_add(1));
  std::uint64_t n = 0;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      why = "cannot create the destination";
      return false;
    }
    std::vector<char> buf(1 << 16);
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      std::streamsize got = in.gcount();
      if (got > 0) {
        out.write(buf.data(), got);
        if (!out) break;
        n += static_cast<std::uint64_t>(got);
      }
    }
    const bool readOK = in.eof() && !in.bad();
    out.flush();
    if (!out || !readOK) {
      out.close();
      std::error_code ec;
      fs::remove(tmp, ec);
      why = readOK ? "write failed" : "read failed";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, dst, ec);
  if (ec) {
    fs::remove(tmp, ec);
    why = "rename failed";
    return false;
  }
  bytes += n;
  return true;
}

}  // namespace

fs::path sharedContentDir() { return *sharedDirSlot().load(); }

void setSharedContentDir(const fs::path& dir) { sharedDirSlot().store(std::make_shared<const fs::path>(dir)); }

bool pictureOrVideoName(const std::string& name, const std::function<bool(const std::string&)>& isVideo) {
  const std::string ext = lower(fs::path(name).extension().string());
  if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif") return true;
  return isVideo && isVideo(name);
}

CopyPicturesResult copyPicturesInto(const fs::path& source, const fs::path& dest,
                                    const std::function<bool(const std::string&)>& isVideo) {
  CopyPicturesResult res;
  if (source.empty()) {
    logf("No pictures folder for this project.");
    return res;
  }
  std::error_code ec;
  fs::create_directories(dest, ec);
  if (ec || !fs::is_directory(dest)) {
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    logf("ERROR cannot make %s: %v", dest.string(), ec.message());
    return res;
  }
  std::vector<fs::directory_entry> entries;
  {
    fs::directory_iterator it(source, ec);
    if (ec) {
      logf("ERROR cannot read %s: %v", source.string(), ec.message());
      return res;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      entries.push_back(*it);
    }
  }
  for (const fs::directory_entry& e : entries) {
    const std::string name = e.path().filename().string();
    // Regular files only: folders are not entered, and pipes or devices are never opened.
    std::error_code sec;
    if (!fs::is_regular_file(e.path(), sec) || !pictureOrVideoName(name, isVideo)) continue;
    const std::uintmax_t size = fs::file_size(e.path(), sec);
    if (sec) continue;
    const fs::path target = dest / name;
    std::error_code dec;
    if (fs::is_regular_file(target, dec) && fs::file_size(target, dec) == size && !dec) {
      ++res.already;
      continue;
    }
    std::string why;
    if (copyOne(e.path(), target, res.bytes, why)) {
      ++res.copied;
    } else {
      ++res.failed;
      logf("ERROR could not copy %s: %s", e.path().string(), why);
    }
  }
  res.ran = true;
  setSharedContentDir(dest);
  logf("Copied %d pictures (%.1f MB) from %s into %s (%d already there). If the original folder is ever cleaned, "
       "the show still finds them here.",
       res.copied, static_cast<double>(res.bytes) / 1000000.0, source.string(), dest.string(), res.already);
  if (res.failed > 0) logf("ERROR %d pictures could not be copied; see the lines above.", res.failed);
  return res;
}

}  // namespace lw
