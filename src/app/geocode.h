// The house's location for sunset times and weather: the city typing buffer of the settings page, the
// lookup of a typed name through a public geocoder, and the status text beside the location button.
// Coordinates and place names stay out of the log.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "base/settings.h"

namespace lw {

inline constexpr const char* kGeocoderURL = "https://geocoding-api.open-meteo.com";

// The program-wide city typing buffer (control window thread only). Returns (text, finished): Esc
// finishes with the trimmed text and empties the buffer.
std::pair<std::string, bool> typeCityBuf(int code);
// Empties the buffer (the location button does this).
void clearCityBuf();
const std::string& cityBuf();

struct GeocodeConfig {
  std::string baseURL = kGeocoderURL;  // the request goes to baseURL + "/v1/search?..."
  std::chrono::milliseconds timeout{10000};
  SettingsStore* settings = nullptr;     // nullptr: the process-wide store
  std::function<void()> resetWeatherCache;  // the automation's cached weather reading starts over
};

// Looks the city up and stores the first result's place and coordinates; every failure is one log line
// and leaves the stored location as it was.
void geocodeCity(const GeocodeConfig& cfg, const std::string& city);

// The status text; cityActive says whether the city field is the active text field.
std::string cityStatusLine(bool cityActive, const nativeSettings& s);

}  // namespace lw
