// The control socket's request reading, apart from the socket: finding the end of the head in the bytes
// received so far, parsing the request line and header lines, and the request fields the handler sees.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/ctl_server.h"

namespace lw {

struct CtlHead {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in arrival order
  const std::string* get(std::string_view name) const;
  std::string value(std::string_view name) const;
};

// Where the head ends (just past its blank line, LF LF or LF CR LF) in buf, looking from byte `from` on;
// npos while it has not ended.
std::size_t ctlHeadEnd(std::string_view buf, std::size_t from);

// Parses the request line and the header lines (each ended by LF, an optional CR before it dropped); false
// for anything malformed.
bool ctlParseHead(std::string_view head, CtlHead& out);

// The fields of the request the handler sees; the body is read afterwards.
CtlRequest ctlRequestFromHead(const CtlHead& head, std::string peer);

// The body length the head announces: 0 without Content-Length; none when a value is not a plain decimal
// number or two values differ.
std::optional<std::size_t> ctlContentLength(const CtlHead& head);

}  // namespace lw
