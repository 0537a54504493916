#include "testing/private_pulse.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <thread>

#include "base/format.h"
#include "platform/audio_device.h"
#include "platform/process.h"

namespace lw::testing {

PrivatePulse::PrivatePulse() = default;

PrivatePulse::~PrivatePulse() {
  if (!daemon_) return;
  setAudioSystem(nullptr);  // the process's connection goes before its server
  daemon_->terminate();
  if (!daemon_->wait(std::chrono::seconds(3))) daemon_->kill();
}

bool PrivatePulse::start() {
  const std::string exe = findExecutable("pulseaudio");
  if (exe.empty() || findExecutable("pactl").empty()) {
    why_ = "pulseaudio or pactl is not installed";
    return false;
  }
  const std::string d = dir_.path().string();
  std::filesystem::create_directories(dir_.path() / "run");
  writeFile(dir_ / "client.conf", "autospawn = no\n");
  server_ = "unix:" + d + "/native";
  ::setenv("PULSE_SERVER", server_.c_str(), 1);
  ::setenv("PULSE_CLIENTCONFIG", (d + "/client.conf").c_str(), 1);
  auto started = ChildProcess::start(
      {exe, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
       "module-native-protocol-unix auth-anonymous=1 socket=" + d + "/native"},
      {"HOME=" + d, "XDG_RUNTIME_DIR=" + d + "/run", "XDG_CONFIG_HOME=" + d + "/config"});
  if (!started) {
    why_ = started.error().message();
    return false;
  }
  daemon_ = std::move(*started);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (pactl({"info"})) {
      setAudioSystem(nullptr);  // connect afresh to this server
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  daemon_->terminate();
  daemon_->wait(std::chrono::seconds(3));
  why_ = "the daemon did not answer: " + daemon_->output();
  daemon_.reset();
  return false;
}

std::optional<std::string> PrivatePulse::pactl(const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.argv = {"pactl"};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  auto r = runProcess(spec, std::chrono::seconds(10));
  if (!r || !r->ok()) return std::nullopt;
  return r->out;
}

bool PrivatePulse::nullSink(const std::string& name, const std::string& description, int rate, int channels,
                            const std::string& channelMap) {
  return pactl({"load-module", "module-null-sink", "sink_name=" + name, "sink_properties='device.description=\"" + description + "\"'",
                format("rate=%d", rate), format("channels=%d", channels), "channel_map=" + channelMap,
                "format=s16le", "norewinds=1"})
      .has_value();
}

bool PrivatePulse::remapMic(const std::string& name, const std::string& description, const std::string& sink, int rate,
                            int channels, const std::string& channelMap) {
  return pactl({"load-module", "module-remap-source", "source_name=" + name, "master=" + sink + ".monitor",
                "source_properties='device.description=\"" + description + "\"'", format("rate=%d", rate),
                format("channels=%d", channels), "channel_map=" + channelMap, "format=s16le", "remix=no"})
      .has_value();
}

bool PrivatePulse::setDefaultSource(const std::string& name) { return pactl({"set-default-source", name}).has_value(); }

bool PrivatePulse::roomWithMic(int rate) {
  return nullSink("room", "Room", rate, 1, "mono") && remapMic("mic", "Room Mic", "room", rate, 1, "mono") &&
         setDefaultSource("mic");
}

bool pulseRequired() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

}  // namespace lw::testing

namespace lw::testing {

bool playMono(AudioSystem& sys, const std::string& output, int rate, const std::vector<std::int16_t>& samples) {
  PlaybackFormat f;
  f.rate = rate;
  f.map = {AudioChannel::Mono};
  f.blockFrames = rate / 100;
  f.slots = 8;
  auto out = sys.openPlayback(output, f);
  if (!out) return false;
  std::vector<std::int16_t> block(static_cast<std::size_t>(f.blockFrames));
  for (std::size_t at = 0; at < samples.size(); at += block.size()) {
    std::fill(block.begin(), block.end(), 0);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), std::min(block.size(), samples.size() - at), block.begin());
    const auto bytes = std::as_bytes(std::span(block));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      auto w = (*out)->write(bytes);
      if (!w) return false;
      if (*w) break;
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  (void)(*out)->drain(2000);
  return (*out)->close().has_value();
}

}  // namespace lw::testing
