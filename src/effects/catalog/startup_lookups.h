// Small constant tables of the control window, the AI and model tools, calibration and downloads that
// start-up fills beside the effect catalogue, with the digest pins that guard downloaded or bundled files.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace lw {

// Navigation text per page title; a title without a row shows itself. Feature pages that insert
// themselves at start-up add a row mapping their title to itself.
class NavLabels {
 public:
  NavLabels();
  std::string label(std::string_view title) const;
  void addSelf(std::string_view title);

 private:
  std::map<std::string, std::string, std::less<>> rows_;
};

// Section headings by navigation position. Inserting a page at p moves every heading at p or later one
// down; removing the page at p moves every heading after p one up (a heading at p stays, now before the
// next page).
class NavHeadings {
 public:
  NavHeadings();
  void insertPage(int pos);
  void removePage(int pos);
  // The heading drawn before the entry at pos, or empty.
  std::string_view at(int pos) const;
  const std::map<int, std::string>& rows() const { return rows_; }

 private:
  std::map<int, std::string> rows_;
};

NavLabels& navLabelsForStartup();
NavHeadings& navHeadingsForStartup();

// Page title -> seasonal content id; pages without a row are always visible.
const std::map<std::string, std::string, std::less<>>& pageSeasonContent();
// Key field number -> (provider identifier, display name).
const std::map<int, std::pair<std::string, std::string>>& apiKeyProviders();
// OpenRouter model id -> why it is left out of the detection engine comparison.
const std::map<std::string, std::string, std::less<>>& detectionComparisonExclusions();
bool detectionComparisonExcluded(std::string_view modelID);
// Detected class -> the effect it gets first; nullopt-like empty view when the class has no row.
std::string_view firstLookForClass(std::string_view cls);
// Segmentation model key -> (published identifier, download size text).
const std::map<std::string, std::pair<std::string, std::string>, std::less<>>& segmentationModels();
// Paper name -> (width, height) in metres; the empty name is 0 x 0.
const std::map<std::string, std::pair<double, double>, std::less<>>& paperSizes();
// The hosts material textures may be downloaded from (HTTPS only).
const std::set<std::string, std::less<>>& textureDownloadHosts();
// True for an https URL whose host is one of the texture download hosts.
bool textureDownloadAllowed(std::string_view url);
// The unit vector of (-0.5, -0.7, -1.0).
const std::array<double, 3>& reliefDirection();

// Name -> SHA-256 (64 lower-case hex digits) of a file or package that must match before it is used.
using DigestPins = std::map<std::string, std::string, std::less<>>;
const DigestPins& pinnedPythonPackages();
const DigestPins& pinnedElementPictures();
const DigestPins& upscalerRuntimeFiles();

// Checks content against its pin: a name without a pin, a pin that is not 64 hex digits, or a digest
// that differs is refused. Never passes for an unpinned name.
Status verifyPinned(const DigestPins& pins, std::string_view name, std::string_view content);
// Whether every pin of a table is well formed (64 lower-case hex digits) and the table is not empty.
bool digestPinsWellFormed(const DigestPins& pins);

// The one-line requirements text for installing a pinned package ("%s --hash=sha256:%s"), or an error
// when the package has no pin.
Result<std::string> pinnedRequirement(std::string_view package);

}  // namespace lw
