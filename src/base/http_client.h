// Outbound HTTP(S) through libcurl. One call per request; TLS peers are always verified, only http and
// https are spoken, and the answer body is read up to a cap (the rest is dropped, and `truncated` says so).
// Every service address comes from a setting, so tests point them at a loopback fake.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace lw {

inline constexpr std::size_t kHttpDefaultBodyCap = 1 << 20;  // 1 MiB

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for POST
  std::chrono::milliseconds timeout{30000};  // the whole request: connection, redirects, answer
  std::size_t maxBody = kHttpDefaultBodyCap;
};

struct HttpResponse {
  int status = 0;
  std::string body;  // at most maxBody bytes
  bool truncated = false;
};

// Sends the request. A transport failure (no connection, time-out, TLS failure) is an error whose message
// never holds the address; any HTTP status is a response.
Result<HttpResponse> httpDo(const HttpRequest& req);

// Escapes text as a form-encoded query value: letters, digits and -_.~ stay, a space becomes '+', every
// other byte becomes %XX (upper-case hex).
std::string formEscape(std::string_view text);

}  // namespace lw
