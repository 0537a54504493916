#include "control/control_client.h"

#include <charconv>
#include <chrono>

#include "base/http_client.h"
#include "base/json.h"
#include "control/ctl_server.h"
#include "control/ctl_status.h"
#include "control/ctl_token.h"

namespace lw {

namespace {

constexpr std::size_t kReplyMax = 65536;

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
  HttpRequest req;
  req.method = status ? "GET" : "POST";
  req.url = endpoint + (status ? "/ctl/status" : "/ctl/cmd");
  req.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}, {"Expect", ""}};
  req.body = std::move(body);
  req.connectTimeout = std::chrono::milliseconds(3000);
  req.timeout = std::chrono::milliseconds(15000);
  req.maxBody = kReplyMax;
  req.loopback = true;
  req.cancel = ctx;
  auto resp = httpDo(req);
  if (!resp) return fail("local control unavailable");
  if (resp->truncated) return fail("invalid control response");
  const long code = resp->status;
  std::string& reply = resp->body;
  if (code >= 300 && code < 400) return fail("local control unavailable");  // redirects are refused
  if (!json::parse(reply)) return fail("invalid control response");
  if (code != 200) return fail("control returned HTTP " + std::to_string(code));
  return std::move(reply);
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
