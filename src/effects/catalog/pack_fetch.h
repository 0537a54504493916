// The bounded download of content and media packs: one HTTP GET with a time limit that grows with the
// byte limit, and a body read to one byte over the limit, so a caller can tell a body that was too long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/task.h"

namespace lw {

// Where a download goes other than the address's own host (tests: a loopback TLS fake) and the authority
// it must chain to; empty: the address as it is, the system's authorities.
struct PackRoute {
  std::string caFile;
  std::vector<std::string> connectTo;
};

// GET address with (limit / 524,288 + 10) s, kept within 15..300 s. A transport error comes back as it
// is; a status other than 200 is "<address> answered <status>"; the body is read to limit + 1 bytes.
Result<std::string> hwFetchBytes(const CancelToken& ctx, const std::string& address, std::int64_t limit,
                                 const PackRoute& route = {});

}  // namespace lw
