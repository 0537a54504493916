// Outbound HTTP(S) through libcurl, the program's one request path. One call per request; TLS peers are
// always verified, only http and https are spoken (only http for a loopback call), and the answer body is read up to a cap (the rest is dropped, and `truncated` says so).
// Every service address comes from a setting, so tests point them at a loopback fake.
#pragma once

#include <chrono>
#include <mutex>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/task.h"

namespace lw {

inline constexpr std::size_t kHttpDefaultBodyCap = 1 << 20;  // 1 MiB

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for POST
  std::chrono::milliseconds timeout{30000};  // the whole request: connection, redirects, answer
  std::chrono::milliseconds connectTimeout{0};  // 0: only the whole-request limit applies
  std::size_t maxBody = kHttpDefaultBodyCap;
  // A loopback call: plain http only, no proxy whatever the environment says, and redirects refused
  // (a 3xx comes back as the response).
  bool loopback = false;
  // A peer on the local network (http or https): no proxy whatever the environment says, and redirects
  // refused (a 3xx comes back as the response).
  bool direct = false;
  // Aborts the transfer (a transport error) once canceled.
  CancelToken cancel;
  // The authority a TLS peer must chain to instead of the system's (empty: the system's), and routes that
  // send a named host elsewhere ("host:port:address:port"): a fixed service host reaches a loopback fake.
  std::string caFile;
  std::vector<std::string> connectTo;
};

struct HttpResponse {
  int status = 0;
  std::string body;  // at most maxBody bytes
  bool truncated = false;
};

// Sends the request. A transport failure (no connection, time-out, TLS failure) is an error whose message
// never holds the address; any HTTP status is a response.
Result<HttpResponse> httpDo(const HttpRequest& req);

// One connection kept open between requests (one libcurl handle, reused), for a client that talks to the
// same peer again and again. Requests on one connection run one at a time.
class HttpConnection {
 public:
  HttpConnection();
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;
  Result<HttpResponse> perform(const HttpRequest& req);

 private:
  std::mutex mu_;
  void* handle_ = nullptr;  // CURL*, made at the first request
};

// Escapes text as a form-encoded query value: letters, digits and -_.~ stay, a space becomes '+', every
// other byte becomes %XX (upper-case hex).
std::string formEscape(std::string_view text);

}  // namespace lw
