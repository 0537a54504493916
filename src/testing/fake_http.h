// A loopback HTTP server for tests of code that talks to outside services. Answers are scripted per path;
// every request is recorded.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lw::testing {

struct FakeAnswer {
  int status = 200;
  std::string body;
  int delayMs = 0;  // wait before answering (time-out tests)
};

struct FakeRequest {
  std::string method, path, query, body, contentType, userAgent;
};

class FakeHttpServer {
 public:
  FakeHttpServer();
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const;
  // Answers for the next requests, in order; when none is queued the answer is 500 "no answer scripted".
  void push(FakeAnswer a);
  std::vector<FakeRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lw::testing
