// The JSON codec: reading in both modes, the number conversions of every value read, and writing what was
// read. Whatever reads must write, and its written text must read back and write the same again.
#include <string>

#include "base/json.h"
#include "testing/fuzz/fuzz_target.h"

namespace {

using lw::json::Value;

void convertNumbers(const Value& v) {
  if (v.isNumber()) {
    (void)v.toDouble();
    (void)v.toFloat();
    (void)v.toInt();
    (void)v.toUint();
  }
  for (const Value& item : v.items()) convertNumbers(item);
  for (const auto& [k, m] : v.members()) {
    (void)v.find(k);
    convertNumbers(m);
  }
}

void roundTrip(std::string_view text, const lw::json::ParseOptions& opt) {
  auto v = lw::json::parse(text, opt);
  if (!v) return;
  convertNumbers(*v);
  (void)lw::json::write(*v, {.indent = 1, .escapeHTML = false});
  auto written = lw::json::write(*v);
  lw::fuzz::check(written.has_value(), "a value that was read can be written");
  lw::json::ParseOptions again = opt;
  again.maxBytes = 0;  // escaping may make the text longer
  auto reread = lw::json::parse(*written, again);
  lw::fuzz::check(reread.has_value(), "written text reads back");
  auto rewritten = lw::json::write(*reread);
  lw::fuzz::check(rewritten.has_value() && *rewritten == *written, "written text writes the same again");
}

}  // namespace

LW_FUZZ_TARGET(json_strict, "../shared/testdata/jsontestsuite", "src/base/testdata", "src/project/testdata") {
  roundTrip(lw::fuzz::text(data, size), {.strict = true, .maxBytes = 1 << 20, .maxDepth = 64, .keepRaw = true});
  return 0;
}

LW_FUZZ_TARGET(json_lenient, "../shared/testdata/jsontestsuite", "src/base/testdata", "src/project/testdata") {
  roundTrip(lw::fuzz::text(data, size), {});
  return 0;
}
