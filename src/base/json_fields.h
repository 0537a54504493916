// The member options of record descriptions (see json_record.h). Kept apart so that a header can
// describe its records' JSON members without pulling in the codec.
#pragma once

namespace lw::json {

enum FieldOpt : unsigned {
  always = 0,
  omitEmpty = 1u << 0,    // left out when false, 0, empty text, empty list or map, absent optional
  nullIfEmpty = 1u << 1,  // an empty list or map is written as null (a list that was never made)
  omitZero = 1u << 2,     // left out when zero: as omitEmpty, and also a fixed-size array or a record
                          // whose members are all zero
  rawText = 1u << 3,      // a std::string member that holds a JSON text, written and read as raw JSON
                          // (as a RawJSON member is)
};

}  // namespace lw::json
