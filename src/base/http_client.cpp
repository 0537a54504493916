#include "base/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/format.h"

namespace lw {
namespace {

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  HttpResponse* out;
  std::size_t cap;
};

std::size_t onData(char* data, std::size_t size, std::size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  const std::size_t len = size * n;
  const std::size_t room = s->cap > s->out->body.size() ? s->cap - s->out->body.size() : 0;
  if (len > room) {
    s->out->body.append(data, room);
    s->out->truncated = true;
    return 0;  // stop reading: the rest is not wanted
  }
  s->out->body.append(data, len);
  return len;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const CancelToken*>(user)->canceled() ? 1 : 0;
}

}  // namespace

namespace {

Result<HttpResponse> performOn(CURL* c, const HttpRequest& req) {
  HttpResponse resp;
  Sink sink{&resp, req.maxBody};
  char errbuf[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  if (req.direct && !req.loopback) {
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  } else if (req.loopback) {
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  } else {
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  }
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
  if (req.connectTimeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectTimeout.count()));
  }
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &req.cancel);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  curl_slist* hdrs = nullptr;
  for (const auto& [k, v] : req.headers) {
    // An empty value ("Expect:") switches off a header curl would add by itself.
    hdrs = curl_slist_append(hdrs, (v.empty() ? k + ":" : k + ": " + v).c_str());
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> hdrGuard(hdrs, &curl_slist_free_all);
  if (hdrs) curl_easy_setopt(c, CURLOPT_HTTPHEADER, hdrs);
  for (const auto& [k, v] : req.headers) {
    if (k == "User-Agent") curl_easy_setopt(c, CURLOPT_USERAGENT, v.c_str());
  }
  if (!req.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, req.caFile.c_str());
  curl_slist* routes = nullptr;
  for (const std::string& r : req.connectTo) routes = curl_slist_append(routes, r.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> routeGuard(routes, &curl_slist_free_all);
  if (routes) {
    curl_easy_setopt(c, CURLOPT_CONNECT_TO, routes);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  }
  if (req.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  } else if (req.method != "GET") {
    return fail(format("http: unsupported method %q", req.method));
  }

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && resp.truncated)) {
    // The address is left out: a query may hold what the log must not (a typed place, a token).
    return fail(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  resp.status = static_cast<int>(status);
  return resp;
}

}  // namespace

Result<HttpResponse> httpDo(const HttpRequest& req) {
  globalInit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
  if (!h) return fail("http: cannot start a request");
  return performOn(h.get(), req);
}

HttpConnection::HttpConnection() = default;

HttpConnection::~HttpConnection() {
  if (handle_) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

Result<HttpResponse> HttpConnection::perform(const HttpRequest& req) {
  std::lock_guard g(mu_);
  globalInit();
  if (!handle_) handle_ = curl_easy_init();
  if (!handle_) return fail("http: cannot start a request");
  // Reset drops the previous request's options but keeps its open connection for the next one.
  curl_easy_reset(static_cast<CURL*>(handle_));
  return performOn(static_cast<CURL*>(handle_), req);
}

std::string formEscape(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char ch : text) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
        ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else if (ch == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

}  // namespace lw
