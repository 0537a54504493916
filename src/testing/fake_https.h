// A loopback HTTPS server for tests that must use the real TLS client against a fixed host name: it holds a
// certificate for that host signed by a test authority made for it, and the client reaches it through a
// connect-to route (host:443 -> 127.0.0.1:<port>) and the authority's file. Answers are set per path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "testing/fake_http.h"
#include "testing/temp_dir.h"

namespace lw::testing {

class FakeHttpsServer {
 public:
  explicit FakeHttpsServer(const std::string& host);
  ~FakeHttpsServer();
  FakeHttpsServer(const FakeHttpsServer&) = delete;
  FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

  // False, with the reason, when the certificates or the server could not be made.
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  std::string caFile() const { return (dir_ / "ca.crt").string(); }
  std::string connectTo() const;

  // The answer to every request of the path (any other path: 404).
  void set(const std::string& path, FakeAnswer a);
  // The paths asked for, in order.
  std::vector<std::string> paths() const;

 private:
  struct Impl;
  TempDir dir_;
  std::string host_, why_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lw::testing
