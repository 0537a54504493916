#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace lw::net {

namespace {

Wait pollOne(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  const int r = ::poll(&p, 1, ms);
  if (r < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
  return r == 0 ? Wait::TimedOut : Wait::Ready;
}

// -1, or the retry code of an interrupted or would-block call.
std::int64_t failureCode(int e) {
  if (e == EINTR) return kInterrupted;
  if (e == EAGAIN || e == EWOULDBLOCK) return kWouldBlock;
  return -1;
}

std::string peerAddress(const sockaddr_storage& ss) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(ss).sin_addr, buf, sizeof buf);
  } else if (ss.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(ss).sin6_addr, buf, sizeof buf);
  }
  return buf;
}

}  // namespace

int listenLoopback(int port, int backlog, int& boundPort, bool nonBlocking) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog > 0 ? backlog : SOMAXCONN) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  boundPort = ntohs(a.sin_port);
  return fd;
}

std::optional<Accepted> acceptOn(int listenFd, bool nonBlocking) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  const int fd =
      ::accept4(listenFd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0));
  if (fd < 0) return std::nullopt;
  return Accepted{fd, peerAddress(ss)};
}

Wait waitReadable(int fd, int ms) { return pollOne(fd, POLLIN, ms); }
Wait waitWritable(int fd, int ms) { return pollOne(fd, POLLOUT, ms); }

Wait waitEitherReadable(int a, int b, int ms, bool& aReady) {
  pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  aReady = false;
  const int r = ::poll(p, 2, ms);
  if (r < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
  if (r == 0) return Wait::TimedOut;
  aReady = (p[0].revents & POLLIN) != 0;
  return Wait::Ready;
}

Wait waitReadableOrHangUp(int fd, int ms, bool& hungUp) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  hungUp = false;
  const int r = ::poll(&p, 1, ms);
  if (r < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
  if (r == 0) return Wait::TimedOut;
  hungUp = (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  return Wait::Ready;
}

Wait waitAny(std::vector<WaitItem>& items, int ms) {
  std::vector<pollfd> fds;
  fds.reserve(items.size());
  for (const WaitItem& it : items) fds.push_back({it.fd, static_cast<short>(it.wantRead ? POLLIN : 0), 0});
  const int r = ::poll(fds.data(), fds.size(), ms);
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].event = r > 0 && fds[i].revents != 0;
    items[i].readable = r > 0 && (fds[i].revents & POLLIN) != 0;
  }
  if (r < 0) return errno == EINTR ? Wait::Interrupted : Wait::Failed;
  return r == 0 ? Wait::TimedOut : Wait::Ready;
}

std::int64_t recvSome(int fd, char* buf, std::size_t n, bool dontWait) {
  const ssize_t got = ::recv(fd, buf, n, dontWait ? MSG_DONTWAIT : 0);
  if (got < 0) return failureCode(errno);
  return got;
}

std::int64_t sendSome(int fd, const char* data, std::size_t n) {
  const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
  if (sent < 0) return failureCode(errno);
  return sent;
}

bool isLoopbackAddress(const std::string& address) {
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  if (inet_pton(AF_INET6, address.c_str(), &a6) == 1) {
    return IN6_IS_ADDR_LOOPBACK(&a6) || (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
  }
  return false;
}

void shutdownWrite(int fd) { ::shutdown(fd, SHUT_WR); }
void shutdownBoth(int fd) { ::shutdown(fd, SHUT_RDWR); }
void closeFd(int fd) {
  if (fd >= 0) ::close(fd);
}

bool WakePipe::open() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readFd = fds[0];
  writeFd = fds[1];
  return true;
}

void WakePipe::wake() const {
  const char one = 1;
  [[maybe_unused]] auto w = ::write(writeFd, &one, 1);
}

void WakePipe::close() {
  closeFd(readFd);
  closeFd(writeFd);
  readFd = writeFd = -1;
}

}  // namespace lw::net
