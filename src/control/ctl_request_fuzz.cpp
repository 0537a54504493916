// The control socket's request reading and handling on one buffer: the bytes as they would arrive on a
// connection from the loopback address, with the run's token below.
#include <algorithm>
#include <string>

#include "control/ctl_request.h"
#include "control/ctl_server.h"
#include "testing/fuzz/fuzz_target.h"

namespace {
constexpr std::string_view kToken = "00112233445566778899aabbccddeeff";
}

LW_FUZZ_TARGET(ctl_request) {
  using namespace lw;
  const std::string_view in = fuzz::text(data, size);
  const std::size_t headEnd = ctlHeadEnd(in, 0);
  if (headEnd == std::string_view::npos || headEnd > kCtlHeaderMax + 4) return 0;
  CtlHead head;
  if (!ctlParseHead(in.substr(0, headEnd), head)) return 0;
  if (!ctlHostOK(head.value("host"))) return 0;
  CtlRequest r = ctlRequestFromHead(head, "127.0.0.1");
  if (ctlRequestNeedsBody(r, kToken)) {
    const std::optional<std::size_t> length = ctlContentLength(head);
    if (!length) return 0;
    const std::size_t want = std::min(*length, kCtlBodyMax + 1);
    r.body = std::string(in.substr(headEnd, want));
    r.bodyTooLarge = r.body.size() < want || r.body.size() > kCtlBodyMax;
  }
  ctlCommandRequest(r, kToken, [](const std::string& command, long long scene) {
    ctlStatus s;
    s.Ok = command != "black";
    s.Scene = scene;
    s.Scenes = 3;
    s.Name = command;
    return s;
  });
  return 0;
}
