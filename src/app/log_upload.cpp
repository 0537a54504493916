#include "app/log_upload.h"

#include <cstdlib>
#include <future>
#include <memory>

#include "app/log_picture_bundle.h"
#include "base/atomic_file.h"
#include "base/format.h"
#include "base/http_client.h"
#include "base/json.h"
#include "base/log.h"
#include "base/redact.h"
#include "base/task.h"
#include "platform/dialogs.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace lw {
namespace {

constexpr std::size_t kAckReadBytes = 2000;

const char* osName() {
#if defined(__linux__)
  constexpr const char* os = "linux";
#else
  constexpr const char* os = "unknown";
#endif
#if defined(__x86_64__)
  static const std::string s = std::string(os) + "/amd64";
#elif defined(__aarch64__)
  static const std::string s = std::string(os) + "/arm64";
#else
  static const std::string s = std::string(os) + "/other";
#endif
  return s.c_str();
}

std::string rfc3339UTC(Clock::WallTime t) {
  const LocalTime u = civilTime(t, true);
  return format("%04d-%02d-%02dT%02d:%02d:%02dZ", u.year, u.month, u.day, u.hour, u.minute, u.second);
}

std::string trimSpace(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n\v\f");
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r\n\v\f");
  return std::string(s.substr(a, b - a + 1));
}

Result<const json::Value*> ackObject(int status, std::string_view body, json::Value& holder) {
  if (status != 200 && status != 201) return fail("status");
  auto v = json::parse(body);
  if (!v || !v->isObject()) return fail("body");
  holder = std::move(*v);
  return &holder;
}

// The upload record; keys in ascending byte order.
json::Value uploadRecord(const std::string& kind, const std::string& sentAt, const std::string& id,
                         const std::string& log, const std::vector<logImage>* images) {
  json::Value o = json::Value::object();
  o.add("app", json::Value::string("lumaweave-native"));
  if (images) {
    json::Value arr = json::Value::array();
    for (const logImage& im : *images) {
      json::Value r = json::Value::object();
      r.add("h", json::Value::integer(im.h));
      r.add("jpeg_b64", json::Value::string(im.jpegB64));
      r.add("name", json::Value::string(im.name));
      r.add("w", json::Value::integer(im.w));
      arr.push(std::move(r));
    }
    o.add("images", std::move(arr));
    o.add("images_opt_in", json::Value::boolean(true));
  }
  o.add("install_id", json::Value::string(id));
  o.add("kind", json::Value::string(kind));
  o.add("log", json::Value::string(log));
  o.add("note", json::Value::string(""));
  o.add("os", json::Value::string(osName()));
  o.add("sent_at", json::Value::string(sentAt));
  o.add("version", json::Value::string(kProgramVersion));
  return o;
}

}  // namespace

bool logAckOK(int status, std::string_view body) {
  json::Value holder;
  auto o = ackObject(status, body, holder);
  if (!o) return false;
  const json::Value* ok = (*o)->findExact("ok");
  return ok && ok->isBool() && ok->asBool();
}

bool logImagesAckOK(int status, std::string_view body, int sent) {
  if (!logAckOK(status, body) || sent < 1) return false;
  json::Value holder;
  auto o = ackObject(status, body, holder);
  std::int64_t stored = 0;
  if (const json::Value* n = (*o)->findExact("images_stored"); n && !n->isNull()) {
    auto v = n->toInt();
    if (!v) return false;
    stored = *v;
  }
  return stored == sent;
}

std::string urlHost(std::string_view url) {
  if (const std::size_t p = url.find("://"); p != std::string_view::npos) url.remove_prefix(p + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  if (!url.empty() && url[0] == '[') return std::string(url.substr(0, url.find(']') + 1));
  return std::string(url.substr(0, url.find(':')));
}

LogSyncUI platformLogSyncUI() {
  LogSyncUI u;
  u.yesNoDestructiveRaw = [](const std::string& t, const std::string& x) { return yesNoDestructiveRaw(t, x); };
  u.yesNoDestructive = [](const std::string& t, const std::string& x) { return yesNoDestructive(t, x); };
  u.openTextFile = [](const std::filesystem::path& p) { (void)openFile(p.string()); };
  return u;
}

LogSync::LogSync(LogSyncConfig cfg, LogSyncUI ui) : cfg_(std::move(cfg)), ui_(std::move(ui)) {}

SettingsStore& LogSync::store() const { return cfg_.settings ? *cfg_.settings : settingsStore(); }
Clock& LogSync::clock() const { return cfg_.clock ? *cfg_.clock : realClock(); }

std::string LogSync::consentText() const {
  return "Allow Lumaweave to send its log to the developer when YOU press Send logs now, and automatically if the "
         "program hits an internal error?\n\n"
         "Sent: the program log only - your Windows user name hidden, API keys removed. Small downscaled room photos "
         "can help fix detection problems: they stay OFF and ride along only if you switch them on yourself on the "
         "Updates and logs page. Never any photo on automatic crash reports.\n"
         "Sent to: " +
         urlHost(cfg_.serviceURL) +
         " only.\n"
         "You can change this any time on the Updates and logs page (and see exactly what would be sent).";
}

void LogSync::logSyncInit() {
  runGuarded("logSyncInit", [this] {
    if (ui_.sysmonLoop) goTask("sysmonLoop", ui_.sysmonLoop, FailureLog::InternalError);
    firstRunShortcut();
    // The hook holds its own copy, so it never outlives what it calls.
    setCrashReportHook([self = *this]() mutable { self.sendLogs("crash"); });
    bool guarded = false;
    store().update([&](nativeSettings& s) {
      if (!s.LogImages || s.LogImagesOK) return false;
      s.LogImages = false;
      guarded = true;
      return true;
    });
    if (guarded) {
      logf(
          "Room photos in sent logs turned OFF: the stored setting could not be confirmed as your choice. Switch it "
          "on again on the Updates and logs page if you want small downscaled room photos included when you press "
          "Send logs now.");
    }
    if (store().read([](const nativeSettings& s) { return s.LogAsked; })) return;
    const char* env = std::getenv("LW_DISABLE_UPDATE_CHECK");
    if (env && *env) {
      logf("Log-sync consent prompt skipped (LW_DISABLE_UPDATE_CHECK is set - test harness).");
      return;
    }
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    const std::string text = consentText();
    if (ui_.ui && ui_.yesNoDestructiveRaw) {
      ui_.ui([answer, text, ask = ui_.yesNoDestructiveRaw] {
        int r = 0;
        try {
          r = ask("Help fix problems?", text);
        } catch (...) {
          answer->set_value(0);
          throw;
        }
        answer->set_value(r);
      });
    } else {
      answer->set_value(0);
    }
    int r = 0;
    try {
      r = result.get();
    } catch (const std::future_error&) {
      r = 0;  // the UI queue dropped the question (shutting down): no answer
    }
    if (r == 6) {
      store().update([](nativeSettings& s) {
        s.LogSync = true;
        s.LogAsked = true;
      });
    } else if (r == 7) {
      store().update([](nativeSettings& s) { s.LogAsked = true; });
    } else {
      logf("Log-sync consent dialog closed without an answer - it returns on the next run.");
    }
  });
}

void LogSync::firstRunShortcut() {
  bool ask = false;
  store().update([&](nativeSettings& s) {
    if (s.ShortcutAsked) return false;
    s.ShortcutAsked = true;
    ask = true;
    return true;
  });
  if (!ask || !ui_.yesNoDestructive) return;
  if (ui_.yesNoDestructive("Desktop shortcut", "Put a Lumaweave shortcut with its icon on your desktop?") &&
      ui_.makeShortcut) {
    goTask("makeShortcut", ui_.makeShortcut);
  }
}

void LogSync::toggleLogSync() {
  bool on = false;
  store().update([&](nativeSettings& s) {
    s.LogSync = !s.LogSync;
    on = s.LogSync;
  });
  logf("Log sending is now %s.", on ? "ALLOWED (you still press Send logs now)" : "off");
}

void LogSync::toggleLogImages() {
  bool on = false;
  store().update([&](nativeSettings& s) {
    s.LogImages = !s.LogImages;
    s.LogImagesSet = true;
    if (s.LogImages) s.LogImagesOK = true;
    on = s.LogImages;
  });
  logf("Room photos in sent logs: %s.",
       on ? "ON (small downscaled copies, only when you press Send logs now)" : "OFF - logs are text only");
}

std::string LogSync::installID() {
  std::string fresh;
  store().update([&](nativeSettings& s) {
    if (!s.InstallID.empty()) return false;
    std::uint8_t b[8] = {0};
    if (!systemRandomBytes(b)) throw std::runtime_error("no random bytes for the install id");
    for (unsigned char c : b) fresh += format("%02x", c);
    s.InstallID = fresh;
    return true;
  });
  return store().read([](const nativeSettings& s) { return s.InstallID; });
}

void LogSync::showLogPreview() {
  std::string text = tailLogRuns(2, 200'000);
  const bool photos = store().read([](const nativeSettings& s) { return s.LogImages && s.LogImagesOK; });
  if (photos) {
    auto [recs, total] = logImageBundle(cfg_.dataDir);
    if (!recs.empty()) {
      std::string names;
      for (const logImage& r : recs) {
        if (!names.empty()) names += ", ";
        names += format("%v (%vx%v)", r.name, r.w, r.h);
      }
      text += format("\n\n--- Photos that would be attached (%d, about %d KB sent): %s ---\n", recs.size(),
                     total * 3 / 4096, names);
    } else {
      text += "\n\n--- No photos available to attach right now ---\n";
    }
  }
  const auto path = cfg_.dataDir / "log-preview.txt";
  (void)writeFileAtomic(path, text);
  logf("Opening %s: this is exactly what would be sent (photos are named, not embedded, in this preview).",
       path.string());
  if (ui_.openTextFile) ui_.openTextFile(path);
}

void LogSync::sendLogs(const std::string& kind) {
  runGuarded("send logs", [&] { sendLogsBody(kind); }, FailureLog::InternalError);
}

void LogSync::sendLogsBody(const std::string& kind) {
  if (!store().read([](const nativeSettings& s) { return s.LogSync; })) {
    if (kind != "crash") {
      logf("Log sending is off. Switch on \"Allow sending logs\" on the Updates and logs page first.");
    }
    return;
  }
  const std::string logPath = (cfg_.dataDir / kLogFileName).string();
  const std::string sentAt = rfc3339UTC(clock().wallNow());
  const std::string id = installID();
  std::string logText = tailLogRuns(2, 200'000);

  std::vector<logImage> images;
  std::size_t imagesB64 = 0;
  if (kind == "manual" && store().read([](const nativeSettings& s) { return s.LogImages && s.LogImagesOK; })) {
    std::tie(images, imagesB64) = logImageBundle(cfg_.dataDir);
    if (!images.empty()) {
      std::string names;
      for (const logImage& r : images) names += (names.empty() ? "" : ", ") + r.name;
      logf("Sending logs with %d photo(s) attached (%s, about %d KB): turn this off on the Updates and logs page "
           "anytime.",
           images.size(), names, imagesB64 * 3 / 4096);
    }
  }
  const bool withPhotos = !images.empty();
  auto encode = [&](bool photos) -> std::string {
    auto text = json::write(uploadRecord(kind, sentAt, id, logText, photos ? &images : nullptr));
    if (!text) throw std::runtime_error("encoding the log record: " + text.error().message());
    return *text;
  };
  std::string body = encode(withPhotos);
  if (body.size() > 300'000) {
    logText = tailLogRuns(2, 120'000);
    body = encode(withPhotos);
  }

  auto post = [&](const std::string& b) -> Result<HttpResponse> {
    HttpRequest req;
    req.method = "POST";
    req.url = cfg_.serviceURL + "/api/logs";
    req.headers = {{"Content-Type", "application/json"}, {"User-Agent", kLogUserAgent}};
    req.body = b;
    req.timeout = std::chrono::seconds(30);
    req.maxBody = kAckReadBytes;
    return httpDo(req);
  };
  auto resp = post(body);
  if (!resp) {
    logf("ERROR sending logs: %v", resp.error());
    return;
  }
  int status = resp->status;
  std::string answer = resp->body;
  bool ack = logAckOK(status, answer);
  const bool photosAck = withPhotos && logImagesAckOK(status, answer, static_cast<int>(images.size()));
  bool retried = false;
  if (withPhotos && !ack) {
    logf("The site did not confirm receipt. Retrying once without photos; the first request may already have "
         "reached the site.");
    body = encode(false);
    auto second = post(body);
    if (!second) {
      logf("ERROR sending logs: %v", second.error());
      return;
    }
    retried = true;
    status = second->status;
    answer = second->body;
    ack = logAckOK(status, answer);
  }

  if (kind == "crash") {
    if (status == 429 || status >= 500) {
      pauseCrashReports(std::chrono::hours(6));
      logf("The log site is rate-limiting (status %d) - automatic crash uploads paused for 6 hours. The log is safe "
           "on disk: %s",
           status, logPath);
    } else if (ack) {
      resumeCrashReports();
    }
  }

  const std::size_t kb = body.size() / 1024;
  if (ack && retried) {
    logf("Text log stored (%d KB). Photo storage was NOT confirmed; the retry contained no photos. The first "
         "request may still have reached the site.",
         kb);
  } else if (ack && withPhotos && photosAck) {
    logf("Log and %d photo(s) confirmed stored privately (%d KB).", images.size(), kb);
  } else if (ack && withPhotos) {
    logf("Log stored (%d KB). Photo storage needs a separate server confirmation; it is not confirmed by this "
         "acknowledgement.",
         kb);
  } else if (ack) {
    logf("Logs sent (%d KB). Thank you.", kb);
  } else if (status == 200 || status == 201) {
    logf("The log site answered %d but did not confirm it stored the log (answer: %s). Treating it as NOT "
         "received. The log is safe on disk: %s",
         status, trimSpace(answer), logPath);
  } else if (status == 404) {
    logf("The log site answered 404 (that address is not set up) and did not confirm it stored the log. The "
         "request may still have reached the site. A copy of the log is on disk: %s",
         logPath);
  } else if (status == 429 || status >= 500) {
    logf("The log site can't accept it right now (status %d) - this is on our side, not yours. Your log is safe on "
         "disk: %s - you can attach that file here instead.",
         status, logPath);
  } else {
    logf("Log site answered %d: %s", status, trimSpace(answer));
  }
}

}  // namespace lw
