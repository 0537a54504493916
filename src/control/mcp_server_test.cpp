#include "control/mcp_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "base/json.h"

namespace lw {
namespace {

struct Run {
  std::string out;
  Status status;
  std::vector<std::string> forwarded;
};

// Runs a session over pipes: writes the input, waits for `replies` reply lines, then ends the input (so the
// end of input never overtakes a call) and collects the rest.
Run serve(const std::string& input, CtlForwardFn fwd = {}, int replies = -1,
          const std::function<void()>& beforeEnd = {}) {
  Run r;
  int inP[2], outP[2];
  EXPECT_EQ(pipe(inP), 0);
  EXPECT_EQ(pipe(outP), 0);
  std::FILE* in = fdopen(inP[0], "r");
  std::FILE* out = fdopen(outP[1], "w");
  if (!fwd) {
    fwd = [&r](const CancelToken&, const std::string& cmd, long long scene, const std::string&) -> Result<std::string> {
      r.forwarded.push_back(cmd + ":" + std::to_string(scene));
      return std::string("{\"ok\":true,\"scene\":1}\n");
    };
  }
  std::thread session([&] {
    r.status = ctlMCPServeSession(in, out, fwd);
    std::fclose(out);
  });
  EXPECT_EQ(write(inP[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  if (replies < 0) replies = 0;
  int seen = 0;
  char c;
  while (seen < replies && read(outP[0], &c, 1) == 1) {
    r.out += c;
    if (c == '\n') ++seen;
  }
  if (beforeEnd) beforeEnd();
  close(inP[1]);
  while (read(outP[0], &c, 1) == 1) r.out += c;
  session.join();
  std::fclose(in);
  close(outP[0]);
  return r;
}

const std::string kInit =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
    "\n"
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
    "\n";

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> v;
  std::size_t p = 0;
  while (p < s.size()) {
    auto e = s.find('\n', p);
    v.push_back(s.substr(p, e - p));
    p = e + 1;
  }
  return v;
}

TEST(Mcp, InitialiseListAndCall) {
  auto r = serve(kInit + R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n" +
                 R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"scene","arguments":{"index":3}}})" "\n", {}, 3);
  ASSERT_TRUE(r.status) << r.status.error().message();
  auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 3u) << r.out;
  EXPECT_EQ(ls[0],
            R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},"protocolVersion":"2025-06-18","serverInfo":{"name":"lumaweave-local","version":"1"}}})");
  auto list = json::parse(ls[1]).value();
  const auto& tools = list.findExact("result")->findExact("tools")->items();
  ASSERT_EQ(tools.size(), 16u);
  EXPECT_EQ(tools[1].findExact("name")->asString(), "next");
  EXPECT_EQ(tools[1].findExact("description")->asString(),
            "Local Lumaweave next. Calibration may run asynchronously; inspect status. Destructive reset requires app "
            "confirmation.");
  EXPECT_EQ(json::write(*tools[7].findExact("inputSchema")).value(),
            R"({"additionalProperties":false,"properties":{"index":{"minimum":1,"type":"integer"}},"required":["index"],"type":"object"})");
  EXPECT_EQ(ls[2],
            R"({"id":"c","jsonrpc":"2.0","result":{"content":[{"text":"{\"ok\":true,\"scene\":1}\n","type":"text"}],"isError":false}})");
  EXPECT_EQ(r.forwarded, std::vector<std::string>{"scene:3"});
}

TEST(Mcp, TheLargestSceneIndexIsForwardedAsIs) {
  auto r = serve(kInit + R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"scene","arguments":{"index":9223372036854775807}}})" "\n",
                 {}, 2);
  ASSERT_TRUE(r.status) << r.status.error().message();
  EXPECT_EQ(r.forwarded, std::vector<std::string>{"scene:9223372036854775807"});
}

TEST(Mcp, ProtocolErrors) {
  struct Case {
    std::string name, line, reply;
  };
  const std::string call = R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":)";
  const Case cases[] = {
      {"empty line", "", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {"batch", "[]", R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})"},
      {"null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
       R"({"error":{"code":-32600,"message":"Invalid request ID"},"id":null,"jsonrpc":"2.0"})"},
      {"long id", R"({"jsonrpc":"2.0","id":)" + std::string(129, '1') + R"(,"method":"ping"})",
       R"({"error":{"code":-32600,"message":"Invalid request ID"},"id":null,"jsonrpc":"2.0"})"},
      {"huge exponent", R"({"jsonrpc":"2.0","id":1e1025,"method":"ping"})",
       R"({"error":{"code":-32600,"message":"Invalid request ID"},"id":null,"jsonrpc":"2.0"})"},
      {"exponent limit", R"({"jsonrpc":"2.0","id":1e1024,"method":"ping"})",
       R"({"id":1e1024,"jsonrpc":"2.0","result":{}})"},
      {"second initialize", R"({"jsonrpc":"2.0","id":3,"method":"initialize","params":{"protocolVersion":"x","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})",
       R"({"error":{"code":-32602,"message":"Invalid initialization"},"id":3,"jsonrpc":"2.0"})"},
      {"cursor", R"({"jsonrpc":"2.0","id":4,"method":"tools/list","params":{"cursor":"x"}})",
       R"({"error":{"code":-32602,"message":"No pagination cursor supported"},"id":4,"jsonrpc":"2.0"})"},
      {"null meta", R"({"jsonrpc":"2.0","id":4,"method":"tools/list","params":{"_meta":null}})",
       R"({"error":{"code":-32602,"message":"No pagination cursor supported"},"id":4,"jsonrpc":"2.0"})"},
      {"index 0", call + R"({"name":"scene","arguments":{"index":0}}})",
       R"({"error":{"code":-32602,"message":"Invalid tool arguments"},"id":9,"jsonrpc":"2.0"})"},
      {"index past the largest", call + R"({"name":"scene","arguments":{"index":9223372036854775808}}})",
       R"({"error":{"code":-32602,"message":"Invalid tool arguments"},"id":9,"jsonrpc":"2.0"})"},
      {"index 1.5", call + R"({"name":"scene","arguments":{"index":1.5}}})",
       R"({"error":{"code":-32602,"message":"Invalid tool arguments"},"id":9,"jsonrpc":"2.0"})"},
      {"no arguments", call + R"({"name":"scene"}})",
       R"({"error":{"code":-32602,"message":"Invalid tool arguments"},"id":9,"jsonrpc":"2.0"})"},
      {"null arguments", call + R"({"name":"status","arguments":null}})",
       R"({"error":{"code":-32602,"message":"Invalid tool arguments"},"id":9,"jsonrpc":"2.0"})"},
      {"case of tool", call + R"({"name":"Status"}})",
       R"({"error":{"code":-32602,"message":"Unknown tool or malformed call"},"id":9,"jsonrpc":"2.0"})"},
      {"unknown method", R"({"jsonrpc":"2.0","id":5,"method":"notifications/cancelled","params":{"requestId":1}})",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":5,"jsonrpc":"2.0"})"},
  };
  for (const auto& c : cases) {
    auto r = serve(kInit + c.line + "\n", {}, 2);
    auto ls = lines(r.out);
    ASSERT_EQ(ls.size(), 2u) << c.name << "\n" << r.out;
    EXPECT_EQ(ls[1], c.reply) << c.name;
  }
}

TEST(Mcp, StatesIdsAndSessionEnds) {
  // Tools wait for initialisation; a notification before initialize is ignored.
  auto r = serve(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
                 R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})" "\n");
  EXPECT_EQ(r.out, R"({"error":{"code":-32002,"message":"Initialize first"},"id":1,"jsonrpc":"2.0"})" "\n");
  // An unknown version is answered with the newest; a case-variant clientInfo key is refused.
  r = serve(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" "\n"
            R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"Name":"t","version":"1"}}})" "\n");
  EXPECT_NE(r.out.find(R"("protocolVersion":"2025-11-25")"), std::string::npos);
  EXPECT_NE(r.out.find("Invalid initialization"), std::string::npos);
  // A tools/call without an id forwards nothing.
  r = serve(kInit + R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"next"}})" "\n");
  EXPECT_TRUE(r.forwarded.empty());
  EXPECT_EQ(lines(r.out).size(), 1u);
  // Ids 1 and 1.0 are the same: outstanding together they end the session.
  Signal gate;
  auto slow = [&](const CancelToken& ctx, const std::string&, long long, const std::string&) -> Result<std::string> {
    gate.waitFor(std::chrono::milliseconds(300));
    return fail("local control unavailable");
  };
  r = serve(kInit + R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"next"}})" "\n"
                    R"({"jsonrpc":"2.0","id":7.0,"method":"ping"})" "\n",
            slow);
  ASSERT_FALSE(r.status);
  EXPECT_EQ(r.status.error().message(), "MCP duplicate outstanding ID or request ownership limit");
  // The call in flight is cancelled and still answered as a tool error.
  EXPECT_NE(r.out.find(R"(\"ok\":false)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"("isError":true)"), std::string::npos);
  // A string and a number id differ.
  EXPECT_EQ(ctlMCPID("1"), ctlMCPID("10e-1"));
  EXPECT_EQ(ctlMCPID("1.5").value(), "n:3/2");
  EXPECT_NE(ctlMCPID("1"), ctlMCPID("\"1\""));
  EXPECT_FALSE(ctlMCPID("true"));
}

TEST(Mcp, CancellationOfAQueuedCall) {
  std::atomic<int> calls{0};
  auto fwd = [&](const CancelToken& ctx, const std::string&, long long, const std::string&) -> Result<std::string> {
    if (calls++ == 0) {
      for (int i = 0; i < 100 && !ctx.canceled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string("{\"ok\":true}");
  };
  auto r = serve(kInit + R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"next"}})" "\n"
                         R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":"prev","arguments":{}}})" "\n"
                         R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":12}})" "\n",
                 fwd, 3);
  ASSERT_TRUE(r.status) << r.status.error().message();
  auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 3u) << r.out;
  EXPECT_NE(ls[2].find("request cancelled before dispatch"), std::string::npos) << ls[2];
}

TEST(Mcp, EndOfInputCancelsTheCallInFlightAndStillAnswersIt) {
  std::atomic<bool> sawCancel{false};
  Signal forwarding;
  auto fwd = [&](const CancelToken& ctx, const std::string&, long long, const std::string&) -> Result<std::string> {
    forwarding.fire();
    for (int i = 0; i < 500 && !ctx.canceled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sawCancel = ctx.canceled();
    return fail("local control unavailable");
  };
  // The input ends while the call is being forwarded.
  auto r = serve(kInit + R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"status"}})" "\n", fwd, 1,
                 [&] { ASSERT_TRUE(forwarding.waitFor(std::chrono::seconds(5))); });
  EXPECT_TRUE(r.status) << r.status.error().message();
  EXPECT_TRUE(sawCancel);
  auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 2u) << r.out;
  EXPECT_EQ(ls[1],
            R"({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"{\"error\":\"local control unavailable\",\"ok\":false}","type":"text"}],"isError":true}})");
}

}  // namespace
}  // namespace lw
