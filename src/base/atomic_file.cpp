#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include <openssl/evp.h>

namespace lw {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateMode = 0600;
constexpr std::size_t kDigestBlock = 32 * 1024;

Error osError(std::string_view op, const fs::path& path, int errnum) {
  std::string msg = std::string(op) + " " + path.string() + ": " + std::error_code(errnum, std::generic_category()).message();
  if (errnum == ENOENT) return errNotExist.withMessage(std::move(msg));
  return Error(std::move(msg));
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
  return fs::path(p.native() + std::string(suffix));
}

std::uint32_t randomDigits() {
  thread_local std::mt19937 gen{[] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd()};
    return std::mt19937(seq);
  }()};
  return static_cast<std::uint32_t>(gen());
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the close error (errno value, 0 on success).
  int close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A temporary file named base + "." + random digits + ".tmp" beside target, created exclusively with
// the given permission bits (so it is never wider than the final file, whatever the umask), and
// removed on destruction unless released. Its writer holds an exclusive advisory lock on it from
// creation until after the final rename (through a second descriptor, so closing the written one does
// not let go): clean-up removes only temporary files nobody holds, which leaves every live save alone
// and takes the leftovers of a process that died in the middle of one.
class TempFile {
 public:
  static Result<std::unique_ptr<TempFile>> create(const fs::path& target, mode_t mode, bool exactMode) {
    fs::path dir = target.parent_path();
    std::string base = target.filename().string();
    for (int attempt = 0; attempt < 10000; ++attempt) {
      fs::path p = dir / (base + "." + std::to_string(randomDigits()) + ".tmp");
      int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        auto t = std::unique_ptr<TempFile>(new TempFile(fd, std::move(p)));
        if (!t->lock()) continue;  // a clean-up took it between creation and lock: pick another name
        // The umask may only have narrowed the bits; set them exactly where the caller asked.
        if (exactMode) ::fchmod(fd, mode);
        return t;
      }
      if (errno == EINTR) continue;
      if (errno != EEXIST) return fail(osError("open", p, errno));
    }
    return fail(Error("open " + (dir / (base + ".*.tmp")).string() + ": too many temporary files"));
  }

  ~TempFile() {
    if (!released_) ::unlink(path_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
  }

  const fs::path& path() const { return path_; }
  Fd& fd() { return fd_; }
  void release() { released_ = true; }

  Status writeAll(std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
      ssize_t n = ::write(fd_.get(), p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(osError("write", path_, errno));
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return {};
  }

 private:
  TempFile(int fd, fs::path p) : fd_(fd), path_(std::move(p)) {}

  // Takes the lock and checks that the name still leads to this file; false when it does not.
  bool lock() {
    lockFd_ = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (lockFd_ < 0) return true;  // no descriptor to spare: write unprotected rather than not at all
    while (::flock(lockFd_, LOCK_EX) != 0) {
      if (errno != EINTR) return true;
    }
    struct stat mine {}, named {};
    if (::fstat(lockFd_, &mine) != 0) return true;
    if (::lstat(path_.c_str(), &named) == 0 && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino) return true;
    released_ = true;  // the name is gone or someone else's now: never unlink it
    return false;
  }

  Fd fd_;
  int lockFd_ = -1;
  fs::path path_;
  bool released_ = false;
};

// name is base + "." + one or more decimal digits + ".tmp", or base + ".tmp".
bool isTempOf(std::string_view name, std::string_view base) {
  if (!name.starts_with(base) || !name.ends_with(".tmp")) return false;
  std::string_view mid = name.substr(base.size(), name.size() - base.size() - 4);
  if (mid.empty()) return true;
  if (mid.size() < 2 || mid[0] != '.') return false;
  for (char c : mid.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Removes a leftover temporary file unless a live writer holds its lock.
void removeUnheldTemp(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) ::unlink(p.c_str());  // a link under a temporary name is nobody's save
    return;
  }
  Fd guard(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
  struct stat mine {}, named {};
  if (::fstat(fd, &mine) == 0 && ::lstat(p.c_str(), &named) == 0 && named.st_dev == mine.st_dev &&
      named.st_ino == mine.st_ino) {
    ::unlink(p.c_str());
  }
}

// Removes every leftover temporary file of path and of its .bak copy.
void removeLeftoverTemps(const fs::path& path) {
  const std::string base = path.filename().string();
  const std::string bakBase = base + ".bak";
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isTempOf(name, base) || isTempOf(name, bakBase)) removeUnheldTemp(it->path());
  }
}

// A UTF-8 byte-order mark (as some editors write) is not part of the content.
void dropByteOrderMark(std::string& bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
}

struct FileContent {
  std::string bytes;
  mode_t mode = 0;
};

Result<FileContent> readWithMode(const fs::path& path) {
  int f;
  do {
    f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return fail(osError("open", path, errno));
  Fd fd(f);
  FileContent out;
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0) {
    out.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode) && st.st_size > 0) out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(osError("read", path, errno));
    }
    if (n == 0) break;
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::mutex& sleepMu() {
  static std::mutex mu;
  return mu;
}
std::function<void(std::chrono::milliseconds)>& sleepHook() {
  static std::function<void(std::chrono::milliseconds)> hook;
  return hook;
}

void retrySleep(std::chrono::milliseconds d) {
  std::function<void(std::chrono::milliseconds)> hook;
  {
    std::lock_guard lock(sleepMu());
    hook = sleepHook();
  }
  if (hook) {
    hook(d);
  } else {
    std::this_thread::sleep_for(d);
  }
}

// Writes the .bak copy through its own temporary file; mode is the copy's permission bits.
void writeBak(const fs::path& bakPath, std::string_view data, mode_t mode, bool exactMode) {
  auto tmp = TempFile::create(bakPath, mode, exactMode);
  if (!tmp) return;
  if (!(*tmp)->writeAll(data)) return;
  if ((*tmp)->fd().close() != 0) return;
  if (renameRetry((*tmp)->path(), bakPath)) (*tmp)->release();
}

// Makes the file about to be replaced the .bak copy by linking it under that name, which costs nothing
// however large it is: a save never rewrites a file in place, so the old content stays as it is. True when
// done, or when there is nothing to keep (no file, or an empty one); false when a copy must be written
// instead (no links on this file system, or permission bits the copy must not keep).
bool linkBak(const fs::path& path, bool privateFile) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  if (S_ISREG(st.st_mode) && st.st_size == 0) return true;
  if (!S_ISREG(st.st_mode) || (privateFile && (st.st_mode & 0777) != kPrivateMode)) return false;
  const fs::path bak = withSuffix(path, ".bak");
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path tmp = withSuffix(bak, "." + std::to_string(randomDigits()) + ".tmp");
    if (::link(path.c_str(), tmp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // The file linked may be a newer one than the one looked at above (another save): go by the link.
    struct stat linked {};
    if (::lstat(tmp.c_str(), &linked) != 0) return false;
    const bool renamed = linked.st_size > 0 && ::rename(tmp.c_str(), bak.c_str()) == 0;
    // A rename between two names of one file does nothing: the .bak already was this file.
    struct stat left {};
    if (::lstat(tmp.c_str(), &left) == 0 && left.st_dev == linked.st_dev && left.st_ino == linked.st_ino) {
      ::unlink(tmp.c_str());
    }
    if (linked.st_size == 0) return true;
    return renamed;
  }
  return false;
}

Status writeAtomic(const fs::path& path, std::string_view data, bool privateFile) {
  // A plain write keeps the permission bits of the file it replaces, so a file that was made private
  // stays private; a new file gets the usual 0666 less the umask.
  mode_t mode = kPrivateMode;
  bool exact = true;
  if (!privateFile) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      mode = st.st_mode & 0777;
    } else {
      mode = 0666;
      exact = false;
    }
  }
  auto tmp = TempFile::create(path, mode, exact);
  if (!tmp) return fail(tmp.error());
  TempFile& t = **tmp;
  if (auto w = t.writeAll(data); !w) return w;
  if (::fsync(t.fd().get()) != 0) return fail(osError("sync", t.path(), errno));
  if (int e = t.fd().close(); e != 0) return fail(osError("close", t.path(), e));

  if (!linkBak(path, privateFile)) {
    if (auto old = readWithMode(path); old && !old->bytes.empty()) {
      writeBak(withSuffix(path, ".bak"), old->bytes, privateFile ? kPrivateMode : (old->mode & 0777), true);
    }
  }
  if (auto r = renameRetry(t.path(), path); !r) return r;
  t.release();
  return {};
}

Result<std::string> hexDigest(EVP_MD_CTX* ctx) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx, md, &len) != 1) return fail("sha256: digest failed");
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(kHex[md[i] >> 4]);
    out.push_back(kHex[md[i] & 15]);
  }
  return out;
}

using DigestCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Result<DigestCtx> newSha256() {
  DigestCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return fail("sha256: cannot initialise digest");
  return ctx;
}

Result<std::string> fileDigest(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(osError("open", path, errno));
  auto ctx = newSha256();
  if (!ctx) return fail(ctx.error());
  std::unique_ptr<char[]> buf(new char[kDigestBlock]);
  for (;;) {
    ssize_t n = ::read(fd.get(), buf.get(), kDigestBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(osError("read", path, errno));
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx->get(), buf.get(), static_cast<std::size_t>(n));
  }
  return hexDigest(ctx->get());
}

}  // namespace

Status writeFileAtomic(const fs::path& path, std::string_view data) { return writeAtomic(path, data, false); }

Status writeFileAtomicPrivate(const fs::path& path, std::string_view data) { return writeAtomic(path, data, true); }

void writeBakBestEffort(const fs::path& bakPath, std::string_view data) {
  // A backup must not be readable by more people than the file it backs up: keep that file's bits
  // when it exists, else use the usual default.
  const std::string& s = bakPath.native();
  struct stat st {};
  if (s.size() > 4 && s.ends_with(".bak") && ::stat(s.substr(0, s.size() - 4).c_str(), &st) == 0) {
    writeBak(bakPath, data, st.st_mode & 0777, true);
  } else {
    writeBak(bakPath, data, 0666, false);
  }
}

Status renameRetry(const fs::path& from, const fs::path& to) {
  int lastErr = 0;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    lastErr = errno;
    retrySleep(std::chrono::milliseconds(10 * attempt));
  }
  std::string msg = "rename " + from.string() + " " + to.string() + ": " +
                    std::error_code(lastErr, std::generic_category()).message();
  if (lastErr == ENOENT) return fail(errNotExist.withMessage(std::move(msg)));
  return fail(Error(std::move(msg)));
}

void setRenameRetrySleepForTest(std::function<void(std::chrono::milliseconds)> sleep) {
  std::lock_guard lock(sleepMu());
  sleepHook() = std::move(sleep);
}

Result<std::string> readFileBytes(const fs::path& path) {
  auto r = readWithMode(path);
  if (!r) return fail(r.error());
  return std::move(r->bytes);
}

namespace {

Result<std::string> readContent(const fs::path& path) {
  auto r = readFileBytes(path);
  if (r) dropByteOrderMark(*r);
  return r;
}

}  // namespace

Result<std::string> readFileAtomic(const fs::path& path) {
  auto main = readContent(path);
  if (main && !main->empty()) {
    removeLeftoverTemps(path);
    return main;
  }
  auto bak = readContent(withSuffix(path, ".bak"));
  if (bak && !bak->empty()) {
    removeLeftoverTemps(path);
    return bak;
  }
  if (!main) return fail(main.error());
  return fail(errNotExist);
}

Result<bool> readJSONAtomic(const fs::path& path, const std::function<Status(std::string_view bytes)>& decode,
                            const std::function<void()>& reset) {
  auto bytes = readFileAtomic(path);
  if (!bytes) return fail(bytes.error());
  auto first = decode(*bytes);
  if (first) return false;
  auto bak = readContent(withSuffix(path, ".bak"));
  if (bak && !bak->empty()) {
    if (reset) reset();
    if (decode(*bak)) return true;
  }
  return fail(first.error());
}

Result<std::string> sha256File(const fs::path& path) { return fileDigest(path); }

Result<std::string> buildFileSHA256(const fs::path& path) { return fileDigest(path); }

Result<std::string> buildStreamSHA256(std::istream& in) {
  auto ctx = newSha256();
  if (!ctx) return fail(ctx.error());
  std::unique_ptr<char[]> buf(new char[kDigestBlock]);
  while (in) {
    in.read(buf.get(), static_cast<std::streamsize>(kDigestBlock));
    std::streamsize n = in.gcount();
    if (n > 0) EVP_DigestUpdate(ctx->get(), buf.get(), static_cast<std::size_t>(n));
  }
  if (in.bad()) return fail("read: stream error");
  return hexDigest(ctx->get());
}

}  // namespace lw
