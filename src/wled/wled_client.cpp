#include "wled/wled_client.h"

#include <stdexcept>

#include "base/format.h"
#include "base/json_record.h"

namespace lw {
namespace {

std::string normaliseBase(std::string_view address) {
  std::string base = wledTrim(address);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!base.starts_with("http://") && !base.starts_with("https://")) base = "http://" + base;
  return base;
}

}  // namespace

std::string wledStripScheme(std::string_view base) {
  if (const auto at = base.find("://"); at != std::string_view::npos) base.remove_prefix(at + 3);
  return std::string(base);
}

std::string wledHostOf(std::string_view base) {
  std::string host = wledStripScheme(base);
  if (const auto slash = host.find('/'); slash != std::string::npos) host.resize(slash);
  if (host.starts_with("[")) {
    const auto close = host.find(']');
    return close == std::string::npos ? host.substr(1) : host.substr(1, close - 1);
  }
  // One colon separates a port; more than one is a bare IPv6 address.
  if (const auto colon = host.find(':'); colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
    host.resize(colon);
  }
  return host;
}

WLEDClient::WLEDClient(std::string base, Clock& clock) : Base(std::move(base)), clock_(clock) {}

std::shared_ptr<WLEDClient> NewWLEDClient(std::string_view address, Clock& clock) {
  return std::make_shared<WLEDClient>(normaliseBase(address), clock);
}

void WLEDClient::setGuard(Guard g) {
  std::lock_guard lk(guardMu_);
  guard_ = std::move(g);
}

WLEDClient::Guard WLEDClient::guard() const {
  std::lock_guard lk(guardMu_);
  return guard_;
}

int& wledStateLockDepth() {
  thread_local int depth = 0;
  return depth;
}

WLEDClient::Answer WLEDClient::requestFull(const CancelToken& ctx, std::string_view method, std::string_view path,
                                           const std::optional<std::string>& body) {
  if (wledStateLockDepth() != 0) throw std::logic_error("controller request while the lights state lock is held");
  std::lock_guard lk(mu_);
  if (last_) {
    const auto wait = MinGap - (clock_.now() - *last_);
    if (wait > Clock::Duration::zero() && ctx.sleepFor(wait, clock_)) return {"", fail(errCanceled)};
  }
  if (auto st = ctx.check(); !st) return {"", st};
  struct StampOnReturn {
    WLEDClient& c;
    ~StampOnReturn() { c.last_ = c.clock_.now(); }
  } stamp{*this};

  HttpRequest req;
  req.method = std::string(method);
  req.url = Base + std::string(path);
  req.timeout = Timeout;
  req.maxBody = kWLEDAnswerCap;
  req.direct = true;
  req.cancel = ctx;
  req.headers.emplace_back("Expect", "");
  if (body) {
    req.body = *body;
    req.headers.emplace_back("Content-Type", "application/json");
  }
  Result<HttpResponse> resp = FreshConnections ? httpDo(req) : conn_.perform(req);
  if (!resp) return {"", fail(resp.error())};
  if (resp->status < 200 || resp->status > 299) {
    return {std::move(resp->body), fail(format("wled %s %s: HTTP %d", method, path, resp->status))};
  }
  return {std::move(resp->body), {}};
}

Result<std::string> WLEDClient::request(const CancelToken& ctx, std::string_view method, std::string_view path,
                                        const std::optional<std::string>& body) {
  Answer a = requestFull(ctx, method, path, body);
  if (!a.err) return fail(a.err.error());
  return std::move(a.body);
}

Result<WLEDInfo> WLEDClient::Info(const CancelToken& ctx) {
  auto body = request(ctx, "GET", "/json/info");
  if (!body) return fail(body.error());
  WLEDInfo info;
  if (auto st = wledReadInfo(*body, info); !st) return fail(st.error());
  if (!wledEqualFold(info.Brand, "WLED") && info.Ver.empty()) return fail(format("not a WLED device: %s", Base));
  return info;
}

Result<WLEDState> WLEDClient::State(const CancelToken& ctx, WLEDState* partial) {
  auto body = request(ctx, "GET", "/json/state");
  if (!body) return fail(body.error());
  WLEDState s;
  Status st = wledJSON(*body, s);
  if (partial) *partial = s;
  if (!st) return fail(st.error());
  return s;
}

Result<json::Value> WLEDClient::RawState(const CancelToken& ctx) {
  auto body = request(ctx, "GET", "/json/state");
  if (!body) return fail(body.error());
  auto v = json::parse(*body);
  if (!v) return fail(v.error());
  if (!v->isObject()) return fail(format("json: cannot unmarshal %s into a state object", json::detail::kindOf(*v)));
  return std::move(*v);
}

Result<std::vector<std::string>> WLEDClient::strList(const CancelToken& ctx, std::string_view path,
                                                     std::vector<std::string>* partial) {
  auto body = request(ctx, "GET", path);
  if (!body) return fail(body.error());
  std::vector<std::string> out;
  Status st = wledJSON(*body, out);
  if (partial) *partial = out;
  if (!st) return fail(st.error());
  return out;
}

Result<std::vector<std::string>> WLEDClient::Effects(const CancelToken& ctx, std::vector<std::string>* partial) {
  return strList(ctx, "/json/eff", partial);
}
Result<std::vector<std::string>> WLEDClient::Palettes(const CancelToken& ctx, std::vector<std::string>* partial) {
  return strList(ctx, "/json/pal", partial);
}
Result<std::vector<std::string>> WLEDClient::FxData(const CancelToken& ctx, std::vector<std::string>* partial) {
  return strList(ctx, "/json/fxdata", partial);
}

Result<WLEDCfg> WLEDClient::Cfg(const CancelToken& ctx, WLEDCfg* partial) {
  auto body = request(ctx, "GET", "/json/cfg");
  if (!body) return fail(body.error());
  WLEDCfg c;
  Status st = wledJSON(*body, c);
  if (partial) *partial = c;
  if (!st) return fail(st.error());
  return c;
}

Result<std::map<std::string, json::RawJSON>> WLEDClient::Presets(const CancelToken& ctx) {
  Answer a = requestFull(ctx, "GET", "/presets.json", std::nullopt);
  std::map<std::string, json::RawJSON> out;
  if (!a.err) {
    if (a.body.empty() || a.err.error().message().find("HTTP 404") != std::string::npos) return out;
    return fail(a.err.error());
  }
  if (wledTrim(a.body).empty()) return out;
  if (auto st = wledJSON(a.body, out); !st) return fail(st.error());
  return out;
}

Status WLEDClient::Post(const CancelToken& ctx, const json::Value& state) {
  for (std::string_view key : kWLEDRefusedKeys) {
    if (state.findExact(key)) return fail(format("wled: key %q is not allowed from the dashboard", key));
  }
  if (Guard g = guard()) {
    if (auto st = g(state); !st) return st;
  }
  return postRaw(ctx, state);
}

Status WLEDClient::postRaw(const CancelToken& ctx, const json::Value& state) {
  auto text = json::write(state);
  if (!text) return fail(format("wled: state not sent: %s", text.error().message()));
  Answer a = requestFull(ctx, "POST", "/json/state", *text);
  return a.err;
}

}  // namespace lw
