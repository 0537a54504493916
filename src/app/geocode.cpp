#include "app/geocode.h"

#include <cmath>

#include "base/format.h"
#include "base/http_client.h"
#include "base/json.h"
#include "base/log.h"

namespace lw {
namespace {

std::string& buffer() {
  static std::string buf;
  return buf;
}

struct Place {
  std::string name;
  double lat = 0, lon = 0;
};

// The first result of the answer, or nothing when the answer does not decode or has none.
std::optional<Place> firstPlace(const std::string& body) {
  auto v = json::parse(body);
  if (!v || !v->isObject()) return std::nullopt;
  const json::Value* results = v->find("results");
  if (!results || !results->isArray() || results->items().empty()) return std::nullopt;
  const json::Value& r = results->items()[0];
  if (!r.isObject()) return std::nullopt;
  auto text = [&](const char* key) -> std::optional<std::string> {
    const json::Value* f = r.find(key);
    if (!f || f->isNull()) return std::string();
    if (!f->isString()) return std::nullopt;
    return f->asString();
  };
  auto number = [&](const char* key) -> std::optional<double> {
    const json::Value* f = r.find(key);
    if (!f || f->isNull()) return 0.0;
    auto d = f->toDouble();
    if (!d) return std::nullopt;
    return *d;
  };
  const auto name = text("name"), country = text("country"), admin1 = text("admin1");
  const auto lat = number("latitude"), lon = number("longitude");
  if (!name || !country || !admin1 || !lat || !lon) return std::nullopt;
  if (!(std::fabs(*lat) <= 90) || !(std::fabs(*lon) <= 180)) return std::nullopt;
  Place p{*name, *lat, *lon};
  if (!admin1->empty()) p.name += ", " + *admin1;
  if (!country->empty()) p.name += ", " + *country;
  return p;
}

}  // namespace

std::pair<std::string, bool> typeCityBuf(int code) {
  std::string& buf = buffer();
  if (code == 8) {
    if (!buf.empty()) buf.pop_back();
    return {"", false};
  }
  if (code == 27) {
    const std::size_t a = buf.find_first_not_of(" \t\r\n\v\f");
    std::string out = a == std::string::npos ? std::string() : buf.substr(a, buf.find_last_not_of(" \t\r\n\v\f") - a + 1);
    buf.clear();
    return {out, true};
  }
  if (code >= 32 && code <= 126 && buf.size() < 60) buf += static_cast<char>(code);
  return {"", false};
}

void clearCityBuf() { buffer().clear(); }
const std::string& cityBuf() { return buffer(); }

void geocodeCity(const GeocodeConfig& cfg, const std::string& city) {
  HttpRequest req;
  req.url = cfg.baseURL + "/v1/search?name=" + formEscape(city) + "&count=1&language=en&format=json";
  req.timeout = cfg.timeout;
  auto resp = httpDo(req);
  if (!resp) {
    logf("Location: could not reach the geocoder (%v) - sunset and weather stay off.", resp.error());
    return;
  }
  if (resp->status != 200) {
    logf("Location: the geocoder answered %d - sunset and weather stay off. Try again in a moment.", resp->status);
    return;
  }
  const std::optional<Place> place = resp->truncated ? std::nullopt : firstPlace(resp->body);
  if (!place) {
    logf("Location: no place found for that name - try a nearby bigger city.");
    return;
  }
  SettingsStore& store = cfg.settings ? *cfg.settings : settingsStore();
  store.update([&](nativeSettings& s) {
    s.Lat = place->lat;
    s.Lon = place->lon;
    s.PlaceName = place->name;
  });
  if (cfg.resetWeatherCache) cfg.resetWeatherCache();
  logf("Location set - sunset times and weather now work.");
}

std::string cityStatusLine(bool cityActive, const nativeSettings& s) {
  if (cityActive) return cityBuf() + "_";
  if (s.Lat == 0 && s.Lon == 0) return "(not set - sunset + weather stay off)";
  if (!s.PlaceName.empty()) return format("%s (%.2f, %.2f)", s.PlaceName, s.Lat, s.Lon);
  return format("set: %.3f, %.3f", s.Lat, s.Lon);
}

}  // namespace lw
