#include "effects/core/fx_family_info.h"

#include <string>

namespace lw {

const FamilyInfo* FamilyList::claimer(std::string_view id, std::uint32_t& code) const {
  for (int i = 0; i < n; ++i) {
    const FamilyInfo& f = items[static_cast<std::size_t>(i)];
    if (std::uint32_t c = f.claim(id); c != 0) {
      code = c;
      return &f;
    }
  }
  code = 0;
  return nullptr;
}

Status fxRegisterFamily(FamilyList& list, const FamilyInfo& info) {
  const std::string name(info.name);
  if (info.name.empty()) return fail("effect family without a name");
  if (!info.claim) return fail("effect family " + name + " has no claim");
  if (!info.shadeSpan) return fail("effect family " + name + " has no shadeSpan");
  for (int i = 0; i < list.n; ++i) {
    if (list.items[static_cast<std::size_t>(i)].name == info.name) {
      return fail("effect family " + name + " is already registered");
    }
  }
  if (list.n >= kMaxFamilies) return fail("no room for effect family " + name);
  list.items[static_cast<std::size_t>(list.n++)] = info;
  return {};
}

}  // namespace lw
