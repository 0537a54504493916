#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/format.h"

namespace lw {

const Error errNotRegularFile = Error::sentinel("not a regular file");

namespace {

Error osError(const char* op, const std::filesystem::path& path, int err) {
  Error e(format("%s %s: %s", op, path.string(), std::strerror(err)));
  if (err == ENOENT) return errNotExist.withMessage(e.message());
  return e;
}

std::int64_t mtimeOf(const struct ::stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
}

}  // namespace

Result<RegularFile> RegularFile::open(const std::filesystem::path& path) {
  struct ::stat named {};
  if (::stat(path.c_str(), &named) != 0) return fail(osError("stat", path, errno));
  if (!S_ISREG(named.st_mode)) return fail(errNotRegularFile);
  // Non-blocking, so that a FIFO put in the file's place after the check cannot hold the open up.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(osError("open", path, errno));
  struct ::stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    ::close(fd);
    return fail(errNotRegularFile);
  }
  return RegularFile(fd, path, static_cast<std::int64_t>(opened.st_size), mtimeOf(opened));
}

RegularFile::RegularFile(RegularFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)), size_(o.size_), mtimeNs_(o.mtimeNs_) {}

RegularFile& RegularFile::operator=(RegularFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    path_ = std::move(o.path_);
    size_ = o.size_;
    mtimeNs_ = o.mtimeNs_;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::vector<std::uint8_t>> RegularFile::readAll(std::uintmax_t cap) {
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(osError("read", path_, errno));
    }
    if (got == 0) break;
    out.insert(out.end(), buf, buf + got);
    if (out.size() > cap) return fail(format("file exceeds %d bytes", cap));
  }
  return out;
}

}  // namespace lw
