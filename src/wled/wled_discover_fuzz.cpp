// The DNS reading of mDNS answers: any datagram from the network is read without running off its end.
#include "testing/fuzz/fuzz_target.h"
#include "wled/wled_discover.h"

LW_FUZZ_TARGET(wled_a_records, "src/wled/testdata/mdns") {
  const std::span<const std::uint8_t> packet(data, size);
  for (const auto& a : lw::wledARecords(packet)) lw::fuzz::check(!a.empty(), "an address has text");
  lw::fuzz::check(lw::wledSkipName(packet, 0) <= size || size == 0, "a name ends inside the packet");
  return 0;
}
