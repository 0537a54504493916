#include "control/control_client.h"

#include <curl/curl.h>

#include <charconv>

#include "base/json.h"
#include "control/ctl_server.h"
#include "control/ctl_status.h"
#include "control/ctl_token.h"

namespace lw {

namespace {

constexpr std::size_t kReplyMax = 65536;

struct Exchange {
  const CancelToken* ctx;
  std::string body;
  bool tooLong = false;
};

std::size_t onData(char* p, std::size_t size, std::size_t n, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const std::size_t len = size * n;
  if (x->body.size() + len > kReplyMax) {
    x->tooLong = true;
    return 0;
  }
  x->body.append(p, len);
  return len;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(user)->ctx->canceled() ? 1 : 0;
}

bool exactEndpoint(const std::string& endpoint) { return endpoint == ctlEndpoint(); }

}  // namespace

std::string ctlEndpoint() { return "http://127.0.0.1:" + std::to_string(ctlPort()); }

Result<std::string> ctlCallLocalContext(const CancelToken& ctx, const std::string& endpoint, const std::string& token,
                                        const std::string& command, long long scene, const std::string& mode) {
  if (!exactEndpoint(endpoint)) return fail("control endpoint must be exact local loopback");
  const bool status = command == "status";
  std::string body;
  if (!status) {
    json::Value o = json::Value::object();
    o.add("command", json::Value::string(command));
    if (!mode.empty()) o.add("mode", json::Value::string(mode));
    if (scene > 0) o.add("scene", json::Value::integer(scene));
    auto text = json::write(o);
    if (!text) return fail(text.error());
    body = *text;
  }
  if (ctx.canceled()) return fail("local control unavailable");
  CURL* c = curl_easy_init();
  if (!c) return fail("local control unavailable");
  Exchange x{&ctx, {}, false};
  const std::string url = endpoint + (status ? "/ctl/status" : "/ctl/cmd");
  curl_slist* headers = nullptr;
  const std::string auth = "Authorization: Bearer " + token;
  headers = curl_slist_append(headers, auth.c_str());
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 15000L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);
  if (!status) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  CURLcode rc = curl_easy_perform(c);
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  if (rc == CURLE_WRITE_ERROR && x.tooLong) return fail("invalid control response");
  if (rc != CURLE_OK) return fail("local control unavailable");
  if (code >= 300 && code < 400) return fail("local control unavailable");  // redirects are refused
  if (!json::parse(x.body)) return fail("invalid control response");
  if (code != 200) return fail("control returned HTTP " + std::to_string(code));
  return x.body;
}

Result<std::string> ctlCallLocal(const std::string& endpoint, const std::string& token, const std::string& command,
                                 long long scene, const std::string& mode) {
  return ctlCallLocalContext({}, endpoint, token, command, scene, mode);
}

void ctlPrintResult(std::FILE* out, const Result<std::string>& r) {
  if (!r) {
    json::Value o = json::Value::object();
    o.add("error", json::Value::string(r.error().message()));
    o.add("ok", json::Value::boolean(false));
    std::fprintf(out, "%s\n", json::write(o).value_or("{\"ok\":false}").c_str());
  } else {
    std::fprintf(out, "%s\n", r->c_str());
  }
  std::fflush(out);
}

bool handleCtlFlags(const std::vector<std::string>& args, std::FILE* out) {
  std::size_t at = args.size();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    if (a == "--ctl" || a == "-ctl" || a.starts_with("--ctl=") || a.starts_with("-ctl=")) {
      at = i;
      break;
    }
  }
  if (at == args.size()) return false;
  const std::string& opt = args[at];
  std::string command;
  if (auto eq = opt.find('='); eq != std::string::npos) {
    command = opt.substr(eq + 1);
  } else if (at + 1 < args.size() && !args[at + 1].starts_with("-")) {
    command = args[at + 1];
  }
  if (command.empty()) command = "status";
  std::string token, mode, sceneText;
  for (std::size_t i = at; i < args.size(); ++i) {
    const auto& a = args[i];
    auto take = [&](std::string_view p2, std::string_view p1, std::string& into) {
      if (a.starts_with(p2)) into = a.substr(p2.size());
      else if (a.starts_with(p1)) into = a.substr(p1.size());
      else return false;
      return true;
    };
    if (take("--token=", "-token=", token) || take("--mode=", "-mode=", mode) ||
        take("--scene=", "-scene=", sceneText)) {
      continue;
    }
    if (command == "scene" && i == at + 2 && !a.starts_with("-")) sceneText = a;
  }
  if (token.empty()) token = readPersistedCtlToken();
  if (command == "scene") {
    long long n = 0;
    auto [p, ec] = std::from_chars(sceneText.data(), sceneText.data() + sceneText.size(), n);
    if (sceneText.empty() || ec != std::errc() || p != sceneText.data() + sceneText.size() || n < 1) {
      ctlPrintResult(out, fail("invalid scene index"));
      return true;
    }
    ctlPrintResult(out, ctlCallLocal(ctlEndpoint(), token, "scene", n, mode));
    return true;
  }
  const std::string canon = ctlNormalize(command);
  if (canon.empty()) {
    ctlPrintResult(out, fail("unknown control command"));
    return true;
  }
  ctlPrintResult(out, ctlCallLocal(ctlEndpoint(), token, canon, 0, mode));
  return true;
}

}  // namespace lw
