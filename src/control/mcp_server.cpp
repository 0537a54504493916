#include "control/mcp_server.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "base/json.h"
#include "control/control_client.h"
#include "control/ctl_status.h"
#include "control/ctl_token.h"

namespace lw {

namespace {

using json::Value;

constexpr std::size_t kLineMax = 65536;
constexpr std::size_t kQueueCap = 16;
constexpr std::size_t kOutstandingMax = 17;

const char* const kTools[] = {"status",         "next",          "prev",       "play",       "pause",      "black",
                              "white",          "scene",         "projector_open", "projector_close", "calibrate",
                              "calibrate_super", "calib_stop",   "calib_reset", "exposure_lock", "exposure_unlock"};

bool validUTF8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) {
      if (n != 0) return false;
    }
    if (n > 0 && i + n > s.size() - 1 + 1) return false;
    std::uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1f) : n == 2 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      unsigned char d = s[i + k];
      if ((d >> 6) != 2) return false;
      cp = cp << 6 | (d & 0x3f);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

Result<Value> strictParse(std::string_view text) {
  json::ParseOptions opt;
  opt.strict = true;
  opt.keepRaw = true;
  return json::parse(text, opt);
}

// Decimal text helpers for the exact id keys.
bool divisible(const std::string& digits, int d) {
  int r = 0;
  for (char c : digits) r = (r * 10 + (c - '0')) % d;
  return r == 0;
}
std::string divide(const std::string& digits, int d) {
  std::string out;
  int r = 0;
  for (char c : digits) {
    r = r * 10 + (c - '0');
    out += char('0' + r / d);
    r %= d;
  }
  auto nz = out.find_first_not_of('0');
  return nz == std::string::npos ? "0" : out.substr(nz);
}
std::string multiply(const std::string& digits, int m) {
  std::string out(digits.size(), '0');
  int carry = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    int v = (digits[i] - '0') * m + carry;
    out[i] = char('0' + v % 10);
    carry = v / 10;
  }
  while (carry) {
    out.insert(out.begin(), char('0' + carry % 10));
    carry /= 10;
  }
  return out;
}

std::optional<std::string> numberKey(const std::string& lit) {
  if (lit.size() > 128) return std::nullopt;
  std::size_t i = 0;
  bool neg = false;
  if (i < lit.size() && lit[i] == '-') neg = true, ++i;
  std::string mant;
  long long fracLen = 0;
  while (i < lit.size() && std::isdigit(static_cast<unsigned char>(lit[i]))) mant += lit[i++];
  if (i < lit.size() && lit[i] == '.') {
    ++i;
    while (i < lit.size() && std::isdigit(static_cast<unsigned char>(lit[i]))) mant += lit[i++], ++fracLen;
  }
  long long exp = 0;
  if (i < lit.size() && (lit[i] == 'e' || lit[i] == 'E')) {
    std::string e = lit.substr(i + 1);
    if (e.empty() || e.size() > 6) return std::nullopt;
    std::size_t k = (e[0] == '+' || e[0] == '-') ? 1 : 0;
    if (k == e.size() || e.find_first_not_of("0123456789", k) != std::string::npos) return std::nullopt;
    exp = std::stoll(e.substr(k)) * (e[0] == '-' ? -1 : 1);
    if (exp < -1024 || exp > 1024) return std::nullopt;
    i = lit.size();
  }
  if (i != lit.size() || mant.empty()) return std::nullopt;
  auto nz = mant.find_first_not_of('0');
  if (nz == std::string::npos) return std::string("n:0");
  mant = mant.substr(nz);
  long long p = exp - fracLen;
  std::string num = mant, den;
  if (p >= 0) {
    num.append(static_cast<std::size_t>(p), '0');
  } else {
    long long k2 = -p, k5 = -p;
    while (k2 > 0 && divisible(num, 2)) num = divide(num, 2), --k2;
    while (k5 > 0 && divisible(num, 5)) num = divide(num, 5), --k5;
    den = "1";
    for (long long k = 0; k < k2; ++k) den = multiply(den, 2);
    for (long long k = 0; k < k5; ++k) den = multiply(den, 5);
    if (den == "1") den.clear();
  }
  return std::string("n:") + (neg ? "-" : "") + num + (den.empty() ? "" : "/" + den);
}

std::optional<std::string> idKey(const Value& v) {
  if (v.isString()) return "s:" + v.asString();
  if (v.isNumber()) return numberKey(v.sourceText().empty() ? v.asString() : v.sourceText());
  return std::nullopt;
}

struct Envelope {
  std::string method;
  bool hasId = false;
  Value id;  // the id as read
  std::string params;  // raw text, empty when absent
};

// Strict envelope decode: exactly the four members, the right types, "2.0" and a method.
std::optional<Envelope> decodeEnvelope(const Value& v) {
  if (!v.isObject()) return std::nullopt;
  Envelope e;
  bool rpc = false;
  for (const auto& [k, m] : v.members()) {
    if (k == "jsonrpc") {
      if (!m.isString() || m.asString() != "2.0") return std::nullopt;
      rpc = true;
    } else if (k == "method") {
      if (!m.isString()) return std::nullopt;
      e.method = m.asString();
    } else if (k == "id") {
      e.hasId = true;
      e.id = m;
    } else if (k == "params") {
      e.params = m.sourceText();
    } else {
      return std::nullopt;
    }
  }
  if (!rpc || e.method.empty()) return std::nullopt;
  return e;
}

Value sorted(std::vector<json::Member> members) {
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Value o = Value::object();
  for (auto& [k, v] : members) o.add(k, std::move(v));
  return o;
}

Value idValue(const Envelope* e) {
  if (!e || !e->hasId) return Value::null();
  if (e->id.isString()) return Value::string(e->id.asString());
  return Value::raw(json::RawJSON{e->id.sourceText()});
}

std::string replyText(const Value& v) { return json::write(v).value_or("{}") + "\n"; }

std::string errorReply(const Envelope* e, int code, const char* message) {
  return replyText(sorted({{"error", sorted({{"code", Value::integer(code)}, {"message", Value::string(message)}})},
                           {"id", idValue(e)},
                           {"jsonrpc", Value::string("2.0")}}));
}

std::string resultReply(const Envelope& e, Value result) {
  return replyText(sorted({{"id", idValue(&e)}, {"jsonrpc", Value::string("2.0")}, {"result", std::move(result)}}));
}

Value toolList() {
  Value list = Value::array();
  for (const char* name : kTools) {
    std::vector<json::Member> schema = {{"additionalProperties", Value::boolean(false)},
                                        {"properties", Value::object()},
                                        {"type", Value::string("object")}};
    if (std::string_view(name) == "scene") {
      Value props = Value::object();
      props.add("index", sorted({{"minimum", Value::integer(1)}, {"type", Value::string("integer")}}));
      schema[1].second = props;
      Value req = Value::array();
      req.push(Value::string("index"));
      schema.push_back({"required", req});
    }
    list.push(sorted({{"description", Value::string(std::string("Local Lumaweave ") + name +
                                                    ". Calibration may run asynchronously; inspect status. "
                                                    "Destructive reset requires app confirmation.")},
                      {"inputSchema", sorted(std::move(schema))},
                      {"name", Value::string(name)}}));
  }
  return list;
}

Value toolResult(const Result<std::string>& r) {
  std::string text;
  bool isError = true;
  if (!r) {
    Value o = Value::object();
    o.add("error", Value::string(r.error().message()));
    o.add("ok", Value::boolean(false));
    text = json::write(o).value_or("");
  } else if (auto v = json::parse(*r)) {
    text = *r;
    const Value* ok = v->isObject() ? v->findExact("ok") : nullptr;
    isError = !(ok && ok->isBool() && ok->asBool());
  } else {
    text = "{\"ok\":false,\"error\":\"invalid local response\"}";
  }
  Value item = sorted({{"text", Value::string(text)}, {"type", Value::string("text")}});
  Value content = Value::array();
  content.push(item);
  return sorted({{"content", content}, {"isError", Value::boolean(isError)}});
}

bool isObjectType(const Value& v) { return v.isObject(); }

bool initializeOk(const std::string& params) {
  auto lenient = json::parse(params.empty() ? "null" : params, {.keepRaw = true});
  if (!lenient || !lenient->isObject()) return false;
  const Value* ci = lenient->findExact("clientInfo");
  if (ci && !ctlJSONExactFields(ci->sourceText(), {"name", "version", "title", "description", "icons", "websiteUrl"})) {
    return false;
  }
  if (!ctlJSONExactFields(params, {"_meta", "protocolVersion", "capabilities", "clientInfo"})) return false;
  auto v = strictParse(params);
  if (!v) return false;
  const Value* pv = v->findExact("protocolVersion");
  const Value* caps = v->findExact("capabilities");
  const Value* info = v->findExact("clientInfo");
  const Value* meta = v->findExact("_meta");
  if (!pv || !pv->isString() || pv->asString().empty()) return false;
  if (!caps || !isObjectType(*caps)) return false;
  if (meta && !meta->isNull() && !meta->isObject()) return false;
  if (!info || !info->isObject()) return false;
  for (const auto& [k, m] : info->members()) {
    if (m.isNull()) continue;
    if (k == "icons" ? !m.isArray() : !m.isString()) return false;
  }
  const Value* n = info->findExact("name");
  const Value* ver = info->findExact("version");
  return n && n->isString() && !n->asString().empty() && ver && ver->isString() && !ver->asString().empty();
}

struct Session {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::string> lines;
  bool linesClosed = false;
  bool serverDone = false;
  std::optional<Error> err;
  std::shared_ptr<CancelSource> active;
  std::string activeID;
  bool closed = false;
  std::set<std::string> cancelled;
  std::set<std::string> outstanding;

  void end(std::optional<Error> e) {  // mu held
    if (closed) return;
    closed = true;
    err = std::move(e);
    if (active) active->cancel();
    linesClosed = true;
    cv.notify_all();
  }
};

std::optional<std::string> cancelKey(const std::string& line) {
  if (!validUTF8(line)) return std::nullopt;
  if (!ctlJSONExactFields(line, {"jsonrpc", "method", "params"})) return std::nullopt;
  auto v = strictParse(line);
  if (!v) return std::nullopt;
  const Value* rpc = v->findExact("jsonrpc");
  const Value* m = v->findExact("method");
  const Value* p = v->findExact("params");
  if (!rpc || !rpc->isString() || rpc->asString() != "2.0" || !m || !m->isString() ||
      m->asString() != "notifications/cancelled" || !p) {
    return std::nullopt;
  }
  if (!ctlJSONExactFields(p->sourceText(), {"requestId", "reason", "_meta"})) return std::nullopt;
  const Value* rid = p->findExact("requestId");
  if (!rid) return std::nullopt;
  return idKey(*rid);
}

std::optional<std::string> wireKey(const std::string& line) {
  if (!validUTF8(line)) return std::nullopt;
  auto v = strictParse(line);
  if (!v) return std::nullopt;
  auto e = decodeEnvelope(*v);
  if (!e || !e->hasId) return std::nullopt;
  return idKey(e->id);
}

void readerTask(Session& s, std::FILE* in) {
  std::string line;
  std::optional<Error> inputErr;
  bool tooLong = false;
  for (;;) {
    int c = std::fgetc(in);
    if (c == EOF) {
      if (std::ferror(in)) inputErr = Error("read error on standard input");
      if (!line.empty()) {
        // a last line without a line end still counts
      } else {
        break;
      }
    } else if (c != '\n') {
      line += char(c);
      if (line.size() + 1 > kLineMax) {
        tooLong = true;
        break;
      }
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string l = std::move(line);
    line.clear();
    {
      std::lock_guard lk(s.mu);
      if (s.closed) break;
      if (auto ck = cancelKey(l)) {
        if (s.outstanding.contains(*ck)) {
          s.cancelled.insert(*ck);
          if (s.active && s.activeID == *ck) s.active->cancel();
        }
      } else {
        if (auto wk = wireKey(l)) {
          if (s.outstanding.contains(*wk) || s.outstanding.size() >= kOutstandingMax) {
            s.end(Error("MCP duplicate outstanding ID or request ownership limit"));
            break;
          }
          s.outstanding.insert(*wk);
        }
        if (s.serverDone) break;
        if (s.lines.size() >= kQueueCap) {
          s.end(Error("MCP request backlog exceeded; session closed, started effects may be incomplete"));
          break;
        }
        s.lines.push_back(std::move(l));
        s.cv.notify_all();
      }
    }
    if (c == EOF) break;
  }
  std::lock_guard lk(s.mu);
  if (tooLong) inputErr = Error("MCP input line longer than 65536 bytes");
  s.end(inputErr);
}

}  // namespace

std::string ctlMCPNegotiatedVersion(const std::string& requested) {
  return requested == "2025-06-18" || requested == "2025-11-25" ? requested : "2025-11-25";
}

bool ctlMCPToolKnown(const std::string& name) {
  return std::find_if(std::begin(kTools), std::end(kTools), [&](const char* t) { return name == t; }) !=
         std::end(kTools);
}

std::optional<std::string> ctlMCPID(const std::string& raw) {
  auto v = strictParse(raw);
  if (!v) return std::nullopt;
  return idKey(*v);
}

Status ctlMCPServeSession(std::FILE* in, std::FILE* out, CtlForwardFn forward) {
  // The reader shares the session, so that a reader still blocked on input after a failed write never
  // outlives what it touches.
  auto shared = std::make_shared<Session>();
  Session& s = *shared;
  std::thread reader([shared, in] { readerTask(*shared, in); });
  bool initialized = false, ready = false;
  std::optional<Error> writeErr;
  auto write = [&](const std::string& reply) {
    if (auto v = json::parse(reply)) {
      if (const Value* id = v->isObject() ? v->findExact("id") : nullptr) {
        if (auto k = idKey(*id)) {
          std::lock_guard lk(s.mu);
          s.outstanding.erase(*k);
          s.cancelled.erase(*k);
        }
      }
    }
    if (std::fwrite(reply.data(), 1, reply.size(), out) != reply.size() || std::fflush(out) != 0) {
      writeErr = Error("write error on standard output");
    }
  };
  for (;;) {
    std::string line;
    {
      std::unique_lock lk(s.mu);
      s.cv.wait(lk, [&] { return !s.lines.empty() || s.linesClosed; });
      if (s.lines.empty()) break;
      line = std::move(s.lines.front());
      s.lines.pop_front();
    }
    std::optional<Value> v;
    if (validUTF8(line)) {
      if (auto p = strictParse(line)) v = std::move(*p);
      else if (auto q = json::parse(line)) v = Value();  // valid JSON but refused strictly: an invalid request
    }
    if (!v) {
      write(errorReply(nullptr, -32700, "Parse error"));
    } else if (auto e = v->isObject() || v->isArray() ? decodeEnvelope(*v) : std::nullopt; !e) {
      write(errorReply(nullptr, -32600, "Invalid Request"));
    } else if (e->hasId && !idKey(e->id)) {
      write(errorReply(nullptr, -32600, "Invalid request ID"));
    } else if (!e->hasId) {
      if (e->method == "notifications/initialized" && initialized) ready = true;
    } else if (e->method == "ping") {
      write(resultReply(*e, Value::object()));
    } else if (e->method == "initialize") {
      if (initialized || !initializeOk(e->params)) {
        write(errorReply(&*e, -32602, "Invalid initialization"));
      } else {
        initialized = true;
        auto pv = json::parse(e->params);
        const Value* req = pv ? pv->findExact("protocolVersion") : nullptr;
        Value tools = Value::object();
        tools.add("listChanged", Value::boolean(false));
        Value caps = Value::object();
        caps.add("tools", tools);
        write(resultReply(*e, sorted({{"capabilities", caps},
                                      {"protocolVersion",
                                       Value::string(ctlMCPNegotiatedVersion(req ? req->asString() : ""))},
                                      {"serverInfo", sorted({{"name", Value::string("lumaweave-local")},
                                                             {"version", Value::string("1")}})}})));
      }
    } else if (e->method == "tools/list") {
      if (!ready) {
        write(errorReply(&*e, -32002, "Initialize first"));
        continue;
      }
      bool ok = true;
      if (!e->params.empty()) {
        auto p = strictParse(e->params);
        ok = p && (p->isNull() || p->isObject());
        if (ok && p->isObject()) {
          for (const auto& [k, m] : p->members()) {
            if (k != "_meta" || m.isNull()) ok = false;
          }
        }
      }
      if (!ok) {
        write(errorReply(&*e, -32602, "No pagination cursor supported"));
      } else {
        Value r = Value::object();
        r.add("tools", toolList());
        write(resultReply(*e, r));
      }
    } else if (e->method == "tools/call") {
      if (!ready) {
        write(errorReply(&*e, -32002, "Initialize first"));
        continue;
      }
      std::string name, args;
      bool ok = !e->params.empty() && ctlJSONExactFields(e->params, {"_meta", "name", "arguments"}).has_value();
      if (ok) {
        auto p = strictParse(e->params);
        const Value* n = p ? p->findExact("name") : nullptr;
        const Value* a = p ? p->findExact("arguments") : nullptr;
        ok = n && n->isString() && ctlMCPToolKnown(n->asString());
        if (ok) name = n->asString();
        if (a) args = a->sourceText();
      }
      if (!ok) {
        write(errorReply(&*e, -32602, "Unknown tool or malformed call"));
        continue;
      }
      long long index = 0;
      bool argsOk;
      if (name == "scene") {
        argsOk = !args.empty() && ctlJSONExactFields(args, {"index"}).has_value();
        if (argsOk) {
          auto a = strictParse(args);
          const Value* ix = a->findExact("index");
          auto n = ix && ix->isNumber() ? ix->toInt() : Result<std::int64_t>(fail("no index"));
          argsOk = n && *n > 0 && ix->asString().find_first_of(".eE") == std::string::npos;
          if (argsOk) index = *n;
        }
      } else {
        argsOk = args.empty();
        if (!argsOk) {
          auto a = strictParse(args);
          argsOk = a && a->isObject() && a->members().empty();
        }
      }
      if (!argsOk) {
        write(errorReply(&*e, -32602, "Invalid tool arguments"));
        continue;
      }
      auto ctx = std::make_shared<CancelSource>();
      {
        std::lock_guard lk(s.mu);
        s.activeID = *idKey(e->id);
        s.active = ctx;
        if (s.closed || s.cancelled.contains(s.activeID)) ctx->cancel();
      }
      Result<std::string> r = ctx->canceled() ? Result<std::string>(fail("request cancelled before dispatch"))
                                              : forward(ctx->token(), name, index, "");
      {
        std::lock_guard lk(s.mu);
        s.active.reset();
      }
      ctx->cancel();
      write(resultReply(*e, toolResult(r)));
    } else {
      write(errorReply(&*e, -32601, "Method not found"));
    }
    if (writeErr) break;
  }
  {
    std::lock_guard lk(s.mu);
    s.serverDone = true;
  }
  if (writeErr) {
    // The reader may be blocked on input; it ends with the input.
    reader.detach();
    return fail(*writeErr);
  }
  reader.join();
  std::lock_guard lk(s.mu);
  if (s.err) return fail(*s.err);
  return {};
}

Status ctlMCPServeSession(std::FILE* in, std::FILE* out) {
  return ctlMCPServeSession(in, out,
                            [](const CancelToken& ctx, const std::string& cmd, long long scene, const std::string& mode) {
                              return ctlCallLocalContext(ctx, ctlEndpoint(), readPersistedCtlToken(), cmd, scene, mode);
                            });
}

}  // namespace lw
