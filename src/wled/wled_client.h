// The one way to a WLED controller's JSON HTTP API: one client per controller address, requests spaced
// apart and never overlapping, each bounded by a time-out and a 4 MiB answer.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "base/http_client.h"
#include "base/json.h"
#include "base/task.h"
#include "wled/wled_types.h"

namespace lw {

inline constexpr std::size_t kWLEDAnswerCap = 4 * 1024 * 1024;

class WLEDClient {
 public:
  using Guard = std::function<Status(const json::Value&)>;

  std::string Base;  // scheme included, no trailing "/"
  std::chrono::milliseconds MinGap{40};
  std::chrono::milliseconds Timeout{4000};
  // A fresh connection for every request (the discovery probe) instead of one kept open.
  bool FreshConnections = false;

  explicit WLEDClient(std::string base, Clock& clock = realClock());

  // The hook Post runs before sending; empty for none. Set and cleared from any task.
  void setGuard(Guard g);
  Guard guard() const;

  // The one request routine: the gap, the time-out, the cap and the status check.
  Result<std::string> request(const CancelToken& ctx, std::string_view method, std::string_view path,
                              const std::optional<std::string>& body = std::nullopt);

  Result<WLEDInfo> Info(const CancelToken& ctx);
  Result<WLEDState> State(const CancelToken& ctx, WLEDState* partial = nullptr);
  Result<json::Value> RawState(const CancelToken& ctx);
  Result<std::vector<std::string>> Effects(const CancelToken& ctx, std::vector<std::string>* partial = nullptr);
  Result<std::vector<std::string>> Palettes(const CancelToken& ctx, std::vector<std::string>* partial = nullptr);
  Result<std::vector<std::string>> FxData(const CancelToken& ctx, std::vector<std::string>* partial = nullptr);
  Result<WLEDCfg> Cfg(const CancelToken& ctx, WLEDCfg* partial = nullptr);
  // Preset id text to raw JSON; a controller without presets gives an empty map.
  Result<std::map<std::string, json::RawJSON>> Presets(const CancelToken& ctx);
  // Posts a state from the dashboard side: refused keys and the guard first.
  Status Post(const CancelToken& ctx, const json::Value& state);
  // Posts a recorded state back, bypassing the refused keys and the guard (hand-back only).
  Status postRaw(const CancelToken& ctx, const json::Value& state);

  // The request routine's whole outcome: the body read (also beside an HTTP status error) and the error.
  struct Answer {
    std::string body;
    Status err;
  };
  Answer requestFull(const CancelToken& ctx, std::string_view method, std::string_view path,
                     const std::optional<std::string>& body);

 private:
  Result<std::vector<std::string>> strList(const CancelToken& ctx, std::string_view path,
                                           std::vector<std::string>* partial);
  Clock& clock_;
  std::mutex mu_;  // held for one whole request, the gap included
  // The following fields are protected by mu_.
  std::optional<Clock::TimePoint> last_;
  HttpConnection conn_;
  mutable std::mutex guardMu_;
  Guard guard_;
};

// The lights manager's state lock is never held across a controller request: the manager counts its holds
// per thread here, and every request checks the count (a held lock there is a bug, thrown as one).
int& wledStateLockDepth();

// The base address without its scheme ("http://", "https://" or any other).
std::string wledStripScheme(std::string_view base);
// The host of a base address: no scheme, no port, no brackets ("https://[fe80::1]:80" gives "fe80::1").
std::string wledHostOf(std::string_view base);

std::shared_ptr<WLEDClient> NewWLEDClient(std::string_view address, Clock& clock = realClock());

// The refused top-level keys of a dashboard post, in the order they are looked for.
inline constexpr std::string_view kWLEDRefusedKeys[] = {"rb", "cfg", "hw", "nw", "ap", "if", "ota"};

}  // namespace lw
