// Loopback TCP for the program's local servers: a listener on 127.0.0.1, accepted connections, bounded
// waits, and a wake pipe that ends a wait from another thread. Descriptors are plain ints; -1 is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lw::net {

// The outcome of one bounded wait. Interrupted: a signal cut the wait short; callers wait again.
enum class Wait { Ready, TimedOut, Interrupted, Failed };

// recvSome/sendSome answer kWouldBlock when nothing could be moved without waiting, kInterrupted when a
// signal cut the call short.
inline constexpr std::int64_t kWouldBlock = -2;
inline constexpr std::int64_t kInterrupted = -3;

// A listening socket on 127.0.0.1:port (0: any free port) with the given backlog (0 or less: the system's
// largest); -1 on failure, with errno telling why. boundPort receives the port the listener got. A
// non-blocking listener never blocks in acceptOn.
int listenLoopback(int port, int backlog, int& boundPort, bool nonBlocking = false);

struct Accepted {
  int fd = -1;
  std::string peer;  // the client's address as text
};
// The next connection of a listener; none on failure or, for a non-blocking listener, when none waits. A
// non-blocking connection never blocks in recvSome or sendSome.
std::optional<Accepted> acceptOn(int listenFd, bool nonBlocking = false);

// Waits up to ms milliseconds for fd to become readable (or writable).
Wait waitReadable(int fd, int ms);
Wait waitWritable(int fd, int ms);
// Waits up to ms for a or b to become readable; aReady tells whether a did.
Wait waitEitherReadable(int a, int b, int ms, bool& aReady);
// Waits up to ms for data or a hang-up on fd; hungUp tells whether the peer hung up or the socket failed.
Wait waitReadableOrHangUp(int fd, int ms, bool& hungUp);

// One descriptor of a wait over many.
struct WaitItem {
  int fd = -1;
  bool wantRead = true;   // false: only a hang-up or a failure ends the wait for it
  bool event = false;     // out: something happened on it (data, hang-up or failure)
  bool readable = false;  // out: data may be read
};
// Waits up to ms for any of the items; fills their event and readable flags.
Wait waitAny(std::vector<WaitItem>& items, int ms);

// Bytes received (0 at the peer's end), kWouldBlock, kInterrupted, or -1 on error; dontWait never blocks.
std::int64_t recvSome(int fd, char* buf, std::size_t n, bool dontWait = false);
// Bytes sent, kWouldBlock, kInterrupted, or -1 on error; a closed peer never raises a signal.
std::int64_t sendSome(int fd, const char* data, std::size_t n);

// True for a textual IPv4 address in 127.0.0.0/8, the IPv6 loopback ::1, or an IPv4-mapped IPv6 address in
// 127.0.0.0/8; false for anything that does not parse.
bool isLoopbackAddress(const std::string& address);

void shutdownWrite(int fd);
void shutdownBoth(int fd);
void closeFd(int fd);

// A pipe whose read end a waiting thread watches; wake makes it readable.
struct WakePipe {
  int readFd = -1, writeFd = -1;
  bool open();
  void wake() const;
  void close();
};

}  // namespace lw::net
