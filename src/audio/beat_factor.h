// The beat detector's threshold factor and the clap trigger mode, as the settings set them.
#pragma once

#include <string>
#include <string_view>

namespace lw {

// The threshold factor for a "beat_sens" setting: "hot" 1.1, "calm" 2.2, anything else 1.45.
double beatSensFactor(std::string_view sens);
// The beat sensitivity picker's item for a "beat_sens" setting: "calm" 1, "hot" 2, anything else 0.
int beatSensIdx(std::string_view sens);
// The picker's rows: the stored value and the label of item i (0..2; others are taken as 0).
std::string_view beatSensValue(int item);
std::string_view beatSensLabel(int item);
// Sets the factor, clamped to 1.05..2.6 (a non-finite value keeps the default 1.45).
void setBeatFactor(double f);
double beatFactor();

// The clap trigger mode from the "clap_trigger" setting (off, burst, next scene). Stand-in until clap
// detection exists: the mode is only kept for it.
void clapSetMode(std::string_view mode);
std::string clapMode();

}  // namespace lw
