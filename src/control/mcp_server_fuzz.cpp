// The MCP server's line handling: the input is the whole standard input of one session (lines of
// JSON-RPC), answered into memory; tool calls reach a stand-in for the running copy.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/mcp_server.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(mcp_lines, "../shared/testdata/jsontestsuite") {
  // fmemopen cannot open an empty buffer for reading; a session over no input ends at once.
  std::string input(lw::fuzz::text(data, size));
  if (input.empty()) input = "\n";
  std::FILE* in = fmemopen(input.data(), input.size(), "r");
  char* out = nullptr;
  std::size_t outLen = 0;
  std::FILE* os = open_memstream(&out, &outLen);
  if (!in || !os) std::abort();
  (void)lw::ctlMCPServeSession(in, os, [](const lw::CancelToken&, const std::string& cmd, long long scene,
                                          const std::string&) -> lw::Result<std::string> {
    if (cmd == "black") return lw::fail("the running copy did not answer");
    return "{\"ok\":true,\"scene\":" + std::to_string(scene) + "}\n";
  });
  std::fclose(in);
  std::fclose(os);
  std::free(out);
  return 0;
}
