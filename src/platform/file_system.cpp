#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/format.h"

namespace lw {

namespace {

FileFacts factsOf(const struct ::stat& st) {
  FileFacts f;
  f.regular = S_ISREG(st.st_mode);
  f.size = static_cast<std::int64_t>(st.st_size);
  f.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return f;
}

}  // namespace

Result<FileFacts> fileFacts(const std::string& path) {
  struct ::stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(format("stat %s: %s", path, std::strerror(errno)));
  return factsOf(st);
}

Result<FileFacts> fileFacts(std::FILE* f, const std::string& path) {
  struct ::stat st {};
  if (::fstat(fileno(f), &st) != 0) return fail(format("stat %s: %s", path, std::strerror(errno)));
  return factsOf(st);
}

bool writeFileWithMode(const std::filesystem::path& path, std::string_view text, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  ::fchmod(fd, static_cast<mode_t>(mode));
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

bool systemRandomBytes(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace lw
