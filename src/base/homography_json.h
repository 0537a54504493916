// The stored form of a homography: a JSON array of its nine numbers in row order. With this header
// included, a Homography (or std::optional<Homography>) can be a member of any JSON record.
#pragma once

#include "base/error.h"
#include "base/homography.h"

namespace lw {

namespace json {
class Value;
}

json::Value jsonEncode(const Homography& h);
// Reads an array of numbers the way a fixed array of nine is read: filled from the front, the rest zeroed;
// null leaves h as it is; anything else is an error.
Status jsonDecode(const json::Value& v, Homography& h);

}  // namespace lw
