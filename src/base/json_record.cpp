#include "base/json_record.h"

#include "base/format.h"

namespace lw::json {

namespace detail {

std::string kindOf(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "bool";
    case Value::Type::Number: return "number";
    case Value::Type::String: return "string";
    case Value::Type::Array: return "array";
    case Value::Type::Object: return "object";
    case Value::Type::Raw: return "raw value";
  }
  return "value";
}

namespace {
std::string target(const std::string& path) { return path.empty() ? "value" : "field " + path; }
}  // namespace

Error typeError(const Value& v, const std::string& path, std::string_view type) {
  return Error(format("json: cannot unmarshal %s into %s of type %s", kindOf(v), target(path), type));
}

Error typeErrorNumber(const Value& v, const std::string& path, std::string_view type) {
  return Error(format("json: cannot unmarshal number %s into %s of type %s", v.asString(), target(path), type));
}

std::string joinPath(const std::string& path, std::string_view key) {
  if (path.empty()) return std::string(key);
  std::string p = path;
  p += '.';
  p += key;
  return p;
}

bool streamDepthExceeded(StreamOut& s, int depth) {
  if (depth < kMaxNesting) return false;
  s.err = format("json: exceeded max depth of %d", kMaxNesting);
  return true;
}

std::string rawTextOf(const Value& v) {
  if (!v.sourceText().empty()) return v.sourceText();
  if (v.type() == Value::Type::Raw) return v.asString();
  auto text = write(v, {.indent = -1, .escapeHTML = false});
  return text ? *text : std::string("null");
}

bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

Result<Value> parseFor(std::string_view text, const DecodeOptions& opt, bool keepRaw) {
  ParseOptions po;
  po.strict = opt.strict;
  po.maxBytes = opt.maxBytes;
  po.maxDepth = opt.maxDepth;
  po.keepRaw = keepRaw;
  return parse(text, po);
}

}  // namespace detail

void RecordReader::apply(const Value& obj) {
  for (const auto& [key, value] : obj.members()) {
    const Field* match = nullptr;
    for (const Field& f : fields_) {
      if (f.key == key) {
        match = &f;
        break;
      }
    }
    if (!match && !st_.strict) {
      for (const Field& f : fields_) {
        if (detail::asciiEqualFold(f.key, key)) {
          match = &f;
          break;
        }
      }
    }
    if (!match) {
      if (st_.strict) {
        st_.note(Error(path_.empty() ? format("json: unknown field %q", key)
                                     : format("json: unknown field %q in %s", key, path_)));
      }
      continue;
    }
    match->decode(value);
  }
}

}  // namespace lw::json
