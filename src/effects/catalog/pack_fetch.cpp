#include "effects/catalog/pack_fetch.h"

#include <algorithm>

#include "base/format.h"
#include "base/http_client.h"

namespace lw {

Result<std::string> hwFetchBytes(const CancelToken& ctx, const std::string& address, std::int64_t limit,
                                 const PackRoute& route) {
  HttpRequest req;
  req.url = address;
  req.timeout = std::chrono::seconds(std::clamp<std::int64_t>(std::max<std::int64_t>(limit, 0) / 524288 + 10, 15, 300));
  req.maxBody = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1;
  req.cancel = ctx;
  req.caFile = route.caFile;
  req.connectTo = route.connectTo;
  auto resp = httpDo(req);
  if (!resp) return fail(resp.error());
  if (resp->status != 200) return fail(Error(format("%s answered %d", address, resp->status)));
  return std::move(resp->body);
}

}  // namespace lw
