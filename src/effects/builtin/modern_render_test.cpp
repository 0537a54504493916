// Every effect of the built groups painted through the core's router: finite and in range, the same for one
// and eight workers, and a frame hash per id kept as a golden table so that any change to a look is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/row_dispatch.h"
#include "effects/builtin/modern_bats.h"
#include "effects/builtin/modern_chain.h"
#include "effects/builtin/modern_lightning.h"
#include "effects/builtin/modern_prepare.h"
#include "media/picture_codec.h"
#include "testing/temp_dir.h"
#include "effects/core/fx_resolve.h"
#include "effects/core/fx_room.h"
#include "effects/core/pixel_router.h"

namespace lw {
namespace {

constexpr int kW = 320, kH = 180;

struct Frame {
  std::vector<rgb> px = std::vector<rgb>(kW * kH);
  std::uint64_t hash() const {
    std::uint64_t h = 1469598103934665603ull;
    for (const rgb& c : px) {
      unsigned char b[sizeof(rgb)];
      std::memcpy(b, &c, sizeof b);
      for (unsigned char x : b) h = (h ^ x) * 1099511628211ull;
    }
    return h;
  }
};

// One frame as the painting pass makes it: resolve and plan once, prepare the per-frame data, fan rows out.
Frame render(RowDispatcher& pool, std::string_view id, double t) {
  const fxFamilies& fam = fxFamilyRegistry();
  fxResolved r = fxResolve(id, true, fam);
  fxRoutedPlan plan = fxPlanRouted(r.id, r.route, fam, true);
  fxCtx ctx;
  modernSurfacePrep prep;
  modernPrepareSurface(r.id, t, 1, double(kW) / kH, {}, ctx, prep);
  Frame f;
  const double aspect = double(kW) / kH;
  pool.computeRows(kH, std::int64_t(kW) * kH, [&](int y) {
    for (int x = 0; x < kW; ++x) {
      double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
      f.px[y * kW + x] = fxPixelRoutedPlanned(plan, {}, u, v, t, rgb{0.9f, 0.6f, 0.3f}, rgb{0.1f, 0.2f, 0.5f}, 1,
                                              1, 1, aspect, ctx);
    }
  });
  return f;
}

const char* const kIds[] = {
    "m-bats", "m-blood", "m-doortrim", "m-edgerun", "m-embers", "m-eyes", "m-face", "m-fire", "m-fog", "m-frame",
    "m-ghosts", "m-lightning", "m-mirrorframe", "m-moonlight", "m-parallax", "m-portal", "m-reflect",
    "m-scanintro", "m-smartframe", "m-smartframe-black", "m-smartframe-calm", "m-smartframe-gold",
    "m-smartframe-holly", "m-smartframe-neon", "m-smartframe-vines", "m-smartframe-white", "m-smartframe-wood",
    "m-spectral", "m-tvbezel", "m-web", "m-windowsash", "m-witch",
    "m-caustics", "m-kaleido", "m-lava", "m-matrix", "m-neongrid", "m-rain", "m-ripples", "m-starfield",
    "m-bubbles", "m-candles", "m-ghostpop", "m-leaves", "m-pumpkins", "m-spiders", "m-stained", "m-wisps",
    "m-crows", "m-eyeblink", "m-fireflies", "m-fireworks", "m-heartbeat", "m-lanterns", "m-moonbats", "m-skulls",
    "m-snowflakes", "m-tombstones",
    "m-depth", "m-ink",
    // "m-clock" shows the machine's local time, so it is kept on the contact sheet under a fixed zone instead.
    "m-blizzard", "m-circuit", "m-confetti", "m-droplets", "m-equalizer", "m-fireplace", "m-frost", "m-garland",
    "m-glitch", "m-grain", "m-honeycomb", "m-inkdrop", "m-lasergrid", "m-meteor", "m-oldfilm", "m-ornaments",
    "m-radar", "m-smoke", "m-sonar", "m-sparkler", "m-spotlight", "m-tunnel", "m-vhs", "m-vu", "m-wormhole",
};

// id@t -> frame hash. Regenerate with LW_PRINT_GOLDEN=1 after a deliberate change of a look. The looks ids
// paint black until their family registers; the trims without time are static, and the scan intro is dark
// at the start of its cycle.
const std::map<std::string, std::uint64_t> kGolden = {
    {"m-bats@0.000000", 0xbbe66ed4b835501cull},
    {"m-bats@3.300000", 0xa33fffa700de7555ull},
    {"m-bats@12.000000", 0x7ded1a1542dacf95ull},
    {"m-blood@0.000000", 0x8f1866f916c99179ull},
    {"m-blood@3.300000", 0x8864098ec9350230ull},
    {"m-blood@12.000000", 0xc2c286938ff683afull},
    {"m-doortrim@0.000000", 0xd31c7121306a907cull},
    {"m-doortrim@3.300000", 0xd31c7121306a907cull},
    {"m-doortrim@12.000000", 0xd31c7121306a907cull},
    {"m-edgerun@0.000000", 0x7afc1ae41c824725ull},
    {"m-edgerun@3.300000", 0xe0f78f95be1fa1d1ull},
    {"m-edgerun@12.000000", 0xb391795254958a32ull},
    {"m-embers@0.000000", 0xa200d7fc062bb7acull},
    {"m-embers@3.300000", 0x55f984edc986b8bbull},
    {"m-embers@12.000000", 0xa914caeedf47480eull},
    {"m-eyes@0.000000", 0xac44a1e651010e94ull},
    {"m-eyes@3.300000", 0x14b33eb9944474beull},
    {"m-eyes@12.000000", 0x546cd3cb30d9a8c2ull},
    {"m-face@0.000000", 0xeb46ec1713a79383ull},
    {"m-face@3.300000", 0xeb46ec1713a79383ull},
    {"m-face@12.000000", 0xeb46ec1713a79383ull},
    {"m-fire@0.000000", 0xca7468a68b459791ull},
    {"m-fire@3.300000", 0x4b5f533d00f53324ull},
    {"m-fire@12.000000", 0x45abe0c9b84e1ab5ull},
    {"m-fog@0.000000", 0xc910454f1d476077ull},
    {"m-fog@3.300000", 0x741c457b0bda4213ull},
    {"m-fog@12.000000", 0xf9a4e610b879c85aull},
    {"m-frame@0.000000", 0xcc0fd8b3f8e1ba26ull},
    {"m-frame@3.300000", 0x5cd3f7344b911b7bull},
    {"m-frame@12.000000", 0x09fe0f761f613da7ull},
    {"m-ghosts@0.000000", 0x6991b7a4a3803a20ull},
    {"m-ghosts@3.300000", 0xeb0674c08f90fdc1ull},
    {"m-ghosts@12.000000", 0x6ffd6015120b7f14ull},
    {"m-lightning@0.000000", 0x1cc755341ccab182ull},
    {"m-lightning@3.300000", 0xdef49a3d8997bddfull},
    {"m-lightning@12.000000", 0xa4ccf4ef247cf97bull},
    {"m-mirrorframe@0.000000", 0x7f6f49b3e723778eull},
    {"m-mirrorframe@3.300000", 0xaa528d69d78c4b84ull},
    {"m-mirrorframe@12.000000", 0xddc73f6c6af85a3eull},
    {"m-moonlight@0.000000", 0x2dd0eb35c780faeeull},
    {"m-moonlight@3.300000", 0x8122afd8dee9854eull},
    {"m-moonlight@12.000000", 0x7763116ec7757388ull},
    {"m-parallax@0.000000", 0xeb46ec1713a79383ull},
    {"m-parallax@3.300000", 0xeb46ec1713a79383ull},
    {"m-parallax@12.000000", 0xeb46ec1713a79383ull},
    {"m-portal@0.000000", 0xbb9a1ad8d2d0a1fdull},
    {"m-portal@3.300000", 0x328eeed84da83edfull},
    {"m-portal@12.000000", 0x267d3a95a5b26135ull},
    {"m-reflect@0.000000", 0xeb46ec1713a79383ull},
    {"m-reflect@3.300000", 0xeb46ec1713a79383ull},
    {"m-reflect@12.000000", 0xeb46ec1713a79383ull},
    {"m-scanintro@0.000000", 0xeb46ec1713a79383ull},
    {"m-scanintro@3.300000", 0x2b4fb444bd296b3full},
    {"m-scanintro@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-black@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-black@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-black@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-calm@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-calm@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-calm@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-gold@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-gold@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-gold@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-holly@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-holly@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-holly@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-neon@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-neon@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-neon@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-vines@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-vines@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-vines@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-white@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-white@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-white@12.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-wood@0.000000", 0xeb46ec1713a79383ull},
    {"m-smartframe-wood@3.300000", 0xeb46ec1713a79383ull},
    {"m-smartframe-wood@12.000000", 0xeb46ec1713a79383ull},
    {"m-spectral@0.000000", 0xc28a87a9c22aded3ull},
    {"m-spectral@3.300000", 0xd9cb8b31a3a10540ull},
    {"m-spectral@12.000000", 0x82b79450bd11b70aull},
    {"m-tvbezel@0.000000", 0x2ff6b38d40cfd495ull},
    {"m-tvbezel@3.300000", 0xa1c969427c2e5315ull},
    {"m-tvbezel@12.000000", 0x7aa64dd315839208ull},
    {"m-web@0.000000", 0x543819b3a1041276ull},
    {"m-web@3.300000", 0xf345c50306f5804aull},
    {"m-web@12.000000", 0xd4418a3831d3556eull},
    {"m-windowsash@0.000000", 0x0bb9a2a40fc5363cull},
    {"m-windowsash@3.300000", 0x0bb9a2a40fc5363cull},
    {"m-windowsash@12.000000", 0x0bb9a2a40fc5363cull},
    {"m-witch@0.000000", 0x7b1bd0844fb0c72eull},
    {"m-witch@3.300000", 0xe2bf421e338faff6ull},
    {"m-witch@12.000000", 0x86f0dab196756bf5ull},
    {"m-caustics@0.000000", 0x009cefd2d5ffe778ull},
    {"m-caustics@3.300000", 0x02b9682eb69e19e7ull},
    {"m-caustics@12.000000", 0x31d11fb4a6a31218ull},
    {"m-kaleido@0.000000", 0xcf9c5efa8fbc2983ull},
    {"m-kaleido@3.300000", 0x39d932065a118eabull},
    {"m-kaleido@12.000000", 0x4fb24624c9d79173ull},
    {"m-lava@0.000000", 0xe1b68f4b323a0c44ull},
    {"m-lava@3.300000", 0x1c5e5d278c6bc1c7ull},
    {"m-lava@12.000000", 0xce840883df6c5648ull},
    {"m-matrix@0.000000", 0xec984643504e53f3ull},
    {"m-matrix@3.300000", 0x1dc8537dc48f0afaull},
    {"m-matrix@12.000000", 0xa058341d907539aeull},
    {"m-neongrid@0.000000", 0x719a70960db9f7efull},
    {"m-neongrid@3.300000", 0x8b3023b7c6463e1bull},
    {"m-neongrid@12.000000", 0xe00e04ea81582bbfull},
    {"m-rain@0.000000", 0xffc6dd59be7ba54aull},
    {"m-rain@3.300000", 0xe219d4cffab00ee8ull},
    {"m-rain@12.000000", 0x2adfb6eccb427d80ull},
    {"m-ripples@0.000000", 0x7e1c6ae183519b08ull},
    {"m-ripples@3.300000", 0x842f4571e7561e36ull},
    {"m-ripples@12.000000", 0xaf4a86904455e7a4ull},
    {"m-starfield@0.000000", 0x7946f0c3dbfa6795ull},
    {"m-starfield@3.300000", 0xff9be757f8853bf7ull},
    {"m-starfield@12.000000", 0x18df52a1370ba0eeull},
    {"m-bubbles@0.000000", 0x54664072767e84cbull},
    {"m-bubbles@3.300000", 0xda591a6388553e44ull},
    {"m-bubbles@12.000000", 0x004fc0245aa3f70dull},
    {"m-candles@0.000000", 0x17a1c80563b16806ull},
    {"m-candles@3.300000", 0xf6c5654178653589ull},
    {"m-candles@12.000000", 0x113cb31e3bd1c309ull},
    {"m-ghostpop@0.000000", 0x6c7b6aedbbb0679aull},
    {"m-ghostpop@3.300000", 0xbe89f7034faff5d8ull},
    {"m-ghostpop@12.000000", 0x343e411255e93c79ull},
    {"m-leaves@0.000000", 0xe0c5a1ef59ca3257ull},
    {"m-leaves@3.300000", 0x775ad3faf36575beull},
    {"m-leaves@12.000000", 0xeffea5e257db1a05ull},
    {"m-pumpkins@0.000000", 0xd788215f70e048dbull},
    {"m-pumpkins@3.300000", 0xabd37d353e6ef908ull},
    {"m-pumpkins@12.000000", 0x25dfcadd7ffc75e9ull},
    {"m-spiders@0.000000", 0xd738f27f0d97ac40ull},
    {"m-spiders@3.300000", 0xe67384ae863236bdull},
    {"m-spiders@12.000000", 0x1b97ee6f9f302e2bull},
    {"m-stained@0.000000", 0xed4296902fa2662cull},
    {"m-stained@3.300000", 0x05e8cdf2f3e96e80ull},
    {"m-stained@12.000000", 0x2e4aa2c5c0c0a6d5ull},
    {"m-wisps@0.000000", 0x3bb8fed50e8fdb12ull},
    {"m-wisps@3.300000", 0x22e139b386cf0483ull},
    {"m-wisps@12.000000", 0x9e559b24489fc829ull},
    {"m-crows@0.000000", 0xdd7a41389e023355ull},
    {"m-crows@3.300000", 0x5f3cfcacd470d46bull},
    {"m-crows@12.000000", 0x89d21c0221b85ea8ull},
    {"m-eyeblink@0.000000", 0x8ebd268ff1876e2bull},
    {"m-eyeblink@3.300000", 0x1c940031920bbcafull},
    {"m-eyeblink@12.000000", 0xa9ecdef0afc71c53ull},
    {"m-fireflies@0.000000", 0x4c8f00ca7fdbadbfull},
    {"m-fireflies@3.300000", 0x68669f23dd3f76a9ull},
    {"m-fireflies@12.000000", 0x19398e4f021070b2ull},
    {"m-fireworks@0.000000", 0x8f1162f88e92b571ull},
    {"m-fireworks@3.300000", 0x200c83b5028d1ec4ull},
    {"m-fireworks@12.000000", 0x0b7a3ff7a3ae4e0eull},
    {"m-heartbeat@0.000000", 0x50885ad606e5a48full},
    {"m-heartbeat@3.300000", 0x94009303cd063c01ull},
    {"m-heartbeat@12.000000", 0xbc811c0564efc66cull},
    {"m-lanterns@0.000000", 0x88293be42eab8b90ull},
    {"m-lanterns@3.300000", 0x98e8b4e1176cabb5ull},
    {"m-lanterns@12.000000", 0x0c035a023f3efab9ull},
    {"m-moonbats@0.000000", 0x8aad93b09e65b2a0ull},
    {"m-moonbats@3.300000", 0x1f25c0436ae062e5ull},
    {"m-moonbats@12.000000", 0x7c2d970163047db9ull},
    {"m-skulls@0.000000", 0x5a66ba7aee0fc5b1ull},
    {"m-skulls@3.300000", 0xb72f8bad5daa35a9ull},
    {"m-skulls@12.000000", 0x516127e7a785d1ecull},
    {"m-snowflakes@0.000000", 0x6406ddbdf075d0a1ull},
    {"m-snowflakes@3.300000", 0x4ef366388b953c80ull},
    {"m-snowflakes@12.000000", 0x62d54af9a28c0cbfull},
    {"m-tombstones@0.000000", 0x2663a0f42f762b6bull},
    {"m-tombstones@3.300000", 0xd59c7e064f8b9e85ull},
    {"m-tombstones@12.000000", 0xd9fe7206b5052e9aull},
    {"m-depth@0.000000", 0x93f26e7725e7c1fbull},
    {"m-depth@3.300000", 0x294b140778bf5bfdull},
    {"m-depth@12.000000", 0xecbfc360cf0493dcull},
    {"m-ink@0.000000", 0x62c9fea9366f95b0ull},
    {"m-ink@3.300000", 0xe40b17534ed3ae8full},
    {"m-ink@12.000000", 0x227069a7baf21b23ull},
    {"m-blizzard@0.000000", 0x972e1274272c5e6bull},
    {"m-blizzard@3.300000", 0xdb38f6d8e2218364ull},
    {"m-blizzard@12.000000", 0xc4a15a589f62fb53ull},
    {"m-circuit@0.000000", 0xf2d4d3d16b2bc77aull},
    {"m-circuit@3.300000", 0xf7f8d7f931b9aa97ull},
    {"m-circuit@12.000000", 0xaef14af8eeca8530ull},
    {"m-confetti@0.000000", 0xc3ba63925caafceaull},
    {"m-confetti@3.300000", 0x6eecad4df09ee320ull},
    {"m-confetti@12.000000", 0x80c45f587fceee6full},
    {"m-droplets@0.000000", 0xd9d77a95169668c7ull},
    {"m-droplets@3.300000", 0x623d1f210fa15de0ull},
    {"m-droplets@12.000000", 0xf737e5f410d46fbbull},
    {"m-equalizer@0.000000", 0x37c894cfd25c76fbull},
    {"m-equalizer@3.300000", 0xf5a5a545e01c615full},
    {"m-equalizer@12.000000", 0xafeaeda6498d5462ull},
    {"m-fireplace@0.000000", 0xf0dae7acf0c69aceull},
    {"m-fireplace@3.300000", 0x47abfa96dd85b7f0ull},
    {"m-fireplace@12.000000", 0x0a301ec50d9d8e83ull},
    {"m-frost@0.000000", 0x47912a4d74bf5ae0ull},
    {"m-frost@3.300000", 0x105e2e3c69c45344ull},
    {"m-frost@12.000000", 0x3ffd866ae45af4bcull},
    {"m-garland@0.000000", 0xb5628264d8f1282full},
    {"m-garland@3.300000", 0xeb5ccedb76b0a39dull},
    {"m-garland@12.000000", 0x77a5c6e3273ea5eaull},
    {"m-glitch@0.000000", 0x66db9386b0f6a520ull},
    {"m-glitch@3.300000", 0xf6e7c9d6ce5f68ceull},
    {"m-glitch@12.000000", 0x45ba618c36f362c4ull},
    {"m-grain@0.000000", 0x4ccca4b825843d63ull},
    {"m-grain@3.300000", 0x3b3c221d9cd7e5b4ull},
    {"m-grain@12.000000", 0x736a69e6d433e9aeull},
    {"m-honeycomb@0.000000", 0xe3ea5dd0a07ed768ull},
    {"m-honeycomb@3.300000", 0x5173daaa9c5a672aull},
    {"m-honeycomb@12.000000", 0x883bb2f2d394f465ull},
    {"m-inkdrop@0.000000", 0x20730246c22eff97ull},
    {"m-inkdrop@3.300000", 0x9e6ce7389f143787ull},
    {"m-inkdrop@12.000000", 0x20730246c22eff97ull},
    {"m-lasergrid@0.000000", 0x9b5c1f966d3c9763ull},
    {"m-lasergrid@3.300000", 0xc100186dd0368f23ull},
    {"m-lasergrid@12.000000", 0x82bfd54c5db6f7abull},
    {"m-meteor@0.000000", 0x99030ea0aa1216b1ull},
    {"m-meteor@3.300000", 0x49da61eaa7875c2dull},
    {"m-meteor@12.000000", 0x71a4a691625686e8ull},
    {"m-oldfilm@0.000000", 0xf80a0fe139ef2631ull},
    {"m-oldfilm@3.300000", 0xe67a8aa053449e8dull},
    {"m-oldfilm@12.000000", 0x9df4e3c227753633ull},
    {"m-ornaments@0.000000", 0x40afefaba9391163ull},
    {"m-ornaments@3.300000", 0x6c5a56c2e72248dcull},
    {"m-ornaments@12.000000", 0x99e8a22ae1921b8bull},
    {"m-radar@0.000000", 0x6f612bb425b3e75cull},
    {"m-radar@3.300000", 0x90b9f33291d9bd2bull},
    {"m-radar@12.000000", 0x905562079f7aee8cull},
    {"m-smoke@0.000000", 0xa6a3ee606024faadull},
    {"m-smoke@3.300000", 0x9d78da80ad116175ull},
    {"m-smoke@12.000000", 0xd1daf40367f9a862ull},
    {"m-sonar@0.000000", 0x99a2521e807a901bull},
    {"m-sonar@3.300000", 0x90fa6082cd4cd7bbull},
    {"m-sonar@12.000000", 0x6b7179c6ac62c11bull},
    {"m-sparkler@0.000000", 0x5bcfec262f594a6aull},
    {"m-sparkler@3.300000", 0xba932ca26a8e7e12ull},
    {"m-sparkler@12.000000", 0xb6af7a72e0951bc1ull},
    {"m-spotlight@0.000000", 0xad5a2d32d22812d1ull},
    {"m-spotlight@3.300000", 0xdab089dac19ad5a5ull},
    {"m-spotlight@12.000000", 0x7b744edc246b9137ull},
    {"m-tunnel@0.000000", 0x6903d058fa8f2303ull},
    {"m-tunnel@3.300000", 0xa22919cb7ee92455ull},
    {"m-tunnel@12.000000", 0x8b2fe96f9bd005e2ull},
    {"m-vhs@0.000000", 0x8e78278091ae15b7ull},
    {"m-vhs@3.300000", 0x3dcbf4fae7bd00d7ull},
    {"m-vhs@12.000000", 0xe0d04e4fe01086a4ull},
    {"m-vu@0.000000", 0x58377ac6f24c718full},
    {"m-vu@3.300000", 0x27cda64190362ca3ull},
    {"m-vu@12.000000", 0xe5c67fa51effd6f3ull},
    {"m-wormhole@0.000000", 0x36b752d62e6087a3ull},
    {"m-wormhole@3.300000", 0x99dafc87f7f84a3bull},
    {"m-wormhole@12.000000", 0x6494ba0be505f54bull},
};

TEST(ModernRenderConcurrency, EveryIdThroughTheRouter) {
  fxFamilies saved = fxFamilyRegistry();
  modernNeighbours savedN = modernNeighbourRegistry();
  modernRegister();
  RowDispatcher one(1), eight(8);
  bool print = std::getenv("LW_PRINT_GOLDEN") != nullptr;
  for (const char* id : kIds) {
    for (double t : {0.0, 3.3, 12.0}) {
      Frame a = render(one, id, t), b = render(eight, id, t);
      ASSERT_EQ(std::memcmp(a.px.data(), b.px.data(), a.px.size() * sizeof(rgb)), 0) << id << " t=" << t;
      for (const rgb& c : a.px) {
        for (float ch : {c.r, c.g, c.b}) ASSERT_TRUE(ch >= 0 && ch <= 1) << id << " t=" << t;
      }
      std::string key = std::string(id) + "@" + std::to_string(t);
      if (print) {
        std::printf("    {\"%s\", 0x%016llxull},\n", key.c_str(), static_cast<unsigned long long>(a.hash()));
        continue;
      }
      auto it = kGolden.find(key);
      ASSERT_NE(it, kGolden.end()) << key;
      EXPECT_EQ(a.hash(), it->second) << key;
    }
  }
  fxFamilyRegistry() = saved;
  modernNeighbourRegistry() = savedN;
}

// The ids whose look belongs to the looks family, which is not part of this build: they paint black.
bool paintedByLooks(std::string_view id) {
  return id.starts_with("m-smartframe") || id == "m-face" || id == "m-parallax" || id == "m-reflect";
}

std::uint8_t byteOf(float x) {
  if (!(x > 0)) return 0;
  if (x >= 1) return 255;
  return static_cast<std::uint8_t>(static_cast<int>(x * 255.0f + 0.5f));
}

// Every id at three times, each frame shrunk 5 x 5 into one tile of a contact sheet: six ids (three tiles
// each) to a row. The sheet is a reviewed picture kept beside the test; each channel may differ by one.
// After a deliberate change of a look, write it again with LW_WRITE_GOLDEN=1 and look at it.
TEST(ModernRender, ContactSheetMatchesTheReviewedPicture) {
  fxFamilies saved = fxFamilyRegistry();
  modernNeighbours savedN = modernNeighbourRegistry();
  modernRegister();
  RowDispatcher pool(8);
  constexpr int kTW = kW / 5, kTH = kH / 5, kPerRow = 6;
  const double times[] = {0.0, 3.3, 12.0};
  const int n = static_cast<int>(std::size(kIds));
  const int sheetW = kTW * 3 * kPerRow, sheetH = kTH * ((n + kPerRow - 1) / kPerRow);
  StraightPicture sheet{sheetW, sheetH, std::vector<std::uint8_t>(std::size_t(sheetW) * sheetH * 4, 0)};
  for (int k = 0; k < n; ++k) {
    const std::string_view id = kIds[k];
    const fxResolved r = fxResolve(id, true, fxFamilyRegistry());
    for (int ti = 0; ti < 3; ++ti) {
      const double t = times[ti];
      Frame f = render(pool, id, t);
      // The front answers handled for every pixel, with the colour the router painted (no room: no shaping).
      fxCtx ctx;
      modernSurfacePrep prep;
      modernPrepareSurface(r.id, t, 1, double(kW) / kH, {}, ctx, prep);
      std::vector<char> handled(kW * kH, 0);
      std::vector<char> same(kW * kH, 0);
      pool.computeRows(kH, std::int64_t(kW) * kH, [&](int y) {
        for (int x = 0; x < kW; ++x) {
          fxClaim c = fxModernLive(r.id, {}, (x + 0.5) / kW, (y + 0.5) / kH, t, rgb{0.9f, 0.6f, 0.3f},
                                   rgb{0.1f, 0.2f, 0.5f}, 1, 1, double(kW) / kH, ctx);
          handled[y * kW + x] = c.ok;
          same[y * kW + x] = std::memcmp(&c.c, &f.px[y * kW + x], sizeof(rgb)) == 0;
        }
      });
      ASSERT_EQ(std::count(handled.begin(), handled.end(), 1), kW * kH) << id << " t=" << t;
      ASSERT_EQ(std::count(same.begin(), same.end(), 1), kW * kH) << id << " t=" << t;
      float lo = 2, hi = -1;
      for (const rgb& c : f.px) {
        for (float ch : {c.r, c.g, c.b}) {
          ASSERT_TRUE(std::isfinite(ch) && ch >= 0 && ch <= 1) << id << " t=" << t;
          lo = std::min(lo, ch), hi = std::max(hi, ch);
        }
      }
      // The scan intro's cycle starts dark (t = 0 and 12 s): its trace has not begun.
      const bool darkByDesign = paintedByLooks(id) || (id == "m-scanintro" && t != 3.3);
      if (!darkByDesign) EXPECT_LT(lo, hi) << id << " t=" << t << " paints one flat colour";
      // Shrink into the tile.
      const int ox = ((k % kPerRow) * 3 + ti) * kTW, oy = (k / kPerRow) * kTH;
      for (int ty = 0; ty < kTH; ++ty) {
        for (int tx = 0; tx < kTW; ++tx) {
          int sum[3] = {0, 0, 0};
          for (int dy = 0; dy < 5; ++dy) {
            for (int dx = 0; dx < 5; ++dx) {
              const rgb& c = f.px[(ty * 5 + dy) * kW + tx * 5 + dx];
              sum[0] += byteOf(c.r), sum[1] += byteOf(c.g), sum[2] += byteOf(c.b);
            }
          }
          std::uint8_t* p = &sheet.px[(std::size_t(oy + ty) * sheetW + ox + tx) * 4];
          for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<std::uint8_t>((sum[ch] + 12) / 25);
          p[3] = 255;
        }
      }
    }
  }
  fxFamilyRegistry() = saved;
  modernNeighbourRegistry() = savedN;

  const std::filesystem::path golden =
      std::filesystem::path(LW_SOURCE_DIR) / "src/effects/builtin/testdata/modern_contact_sheet.png";
  if (std::getenv("LW_WRITE_GOLDEN")) {
    Result<std::string> png = encodePNG(sheet);
    ASSERT_TRUE(png.has_value());
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << *png;
    GTEST_SKIP() << "wrote " << golden;
  }
  Result<StraightPicture> want = decodePicture(testing::readFile(golden));
  ASSERT_TRUE(want.has_value()) << golden;
  ASSERT_EQ(want->width, sheetW);
  ASSERT_EQ(want->height, sheetH);
  int worst = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < sheet.px.size(); ++i) {
    int d = std::abs(int(sheet.px[i]) - int(want->px[i]));
    if (d > worst) worst = d, at = i;
  }
  const std::size_t px = at / 4;
  EXPECT_LE(worst, 1) << "sheet pixel (" << px % sheetW << ", " << px / sheetW << ") channel " << at % 4
                      << " is off by " << worst << ": tile of " << kIds[(px / sheetW / kTH) * kPerRow +
                                                                         (px % sheetW) / kTW / 3];
}

// A depth sampler answering one fixed sample everywhere.
bool tiltedSample(const void*, double, double, fxDepthSample& out) {
  out = {0.7, 0.3, -0.2, 0.93, true};
  return true;
}

// Routed pixels on a synthetic room: a tilted depth, a lamp on the wall and a loud beat. The router places
// each pixel and lets the room shade it; without room information the front's colour passes unchanged.
TEST(ModernRender, RoomContextShapesRoutedPixels) {
  fxFamilies saved = fxFamilyRegistry();
  modernNeighbours savedN = modernNeighbourRegistry();
  modernRegister();
  fxRegisterRoomPasses(fxFamilyRegistry());
  const fxFamilies& fam = fxFamilyRegistry();

  std::vector<fxOutline> layout{{{}, "lamp", 0.35, 0.3, 0.65, 0.8}};
  fxCtx room;
  room.DepthAt = {tiltedSample, nullptr};
  room.Layout = layout;
  room.Audio.HasAudio = true;
  room.Audio.Level = 0.6, room.Audio.Bass = 0.8, room.Audio.Mid = 0.4, room.Audio.High = 0.3;
  room.Audio.BeatPulse = 0.9, room.Audio.BeatPhase = 0.25, room.Audio.BPM = 100, room.Audio.HasBeat = true;
  modernLayoutPicks picks = prepareModernLayoutPicks(layout);
  room.ModernLayout = &picks;

  struct Golden {
    const char* id;
    double u, v;
    rgb want;
  };
  const Golden cases[] = {
      {"m-edgerun", 0.01, 0.5, {0.11670196f, 0.08115551f, 0.04484569f}},
      {"m-scanintro", 0.5, 0.01, {0.85449839f, 0.74005479f, 0.58922088f}},
      {"m-heartbeat", 0.5, 0.5, {0.43603858f, 0.04622938f, 0.02498638f}},
      {"m-eyeblink", 0.4, 0.45, {0.00870214f, 0.00870221f, 0.01678875f}},
      {"m-fireflies", 0.7, 0.2, {0.02147467f, 0.02652167f, 0.02177728f}},
  };
  const bool print = std::getenv("LW_PRINT_GOLDEN") != nullptr;
  const double t = 2.0;
  for (const Golden& g : cases) {
    const fxResolved r = fxResolve(g.id, true, fam);
    const fxRoutedPlan plan = fxPlanRouted(r.id, r.route, fam, true);
    const rgb c1{0.9f, 0.6f, 0.3f}, c2{0.1f, 0.2f, 0.5f};
    rgb got = fxPixelRoutedPlanned(plan, {}, g.u, g.v, t, c1, c2, 1, 1, 1, 16.0 / 9, room);
    // The same through the pieces: placement, the effect at the placed point, then the room's shading.
    fxRoomPlacement p = fxAutoPlaceRoomUVForEffect(r.id, g.u, g.v, room);
    ASSERT_TRUE(p.Apply) << g.id;
    rgb bare = fxModernLive(r.id, {}, p.U, p.V, t, c1, c2, 1, 1, 16.0 / 9, room).c;
    rgb shaped = fxEnhanceAllEffectsWithRoomDepthCtx(p.InObject, p.HasDepth, bare, p.U, p.V, t, p.Depth, p.NX,
                                                     p.NY, p.NZ, p.EdgeDist, room);
    EXPECT_EQ(got, shaped) << g.id;
    if (print) {
      std::printf("      {\"%s\", %g, %g, {%.8ff, %.8ff, %.8ff}},\n", g.id, g.u, g.v, got.r, got.g, got.b);
      continue;
    }
    EXPECT_NEAR(got.r, g.want.r, 1e-6) << g.id;
    EXPECT_NEAR(got.g, g.want.g, 1e-6) << g.id;
    EXPECT_NEAR(got.b, g.want.b, 1e-6) << g.id;

    // No room information: the effect's own colour at the pixel itself.
    fxCtx none;
    none.Audio = room.Audio;
    EXPECT_EQ(fxPixelRoutedPlanned(plan, {}, g.u, g.v, t, c1, c2, 1, 1, 1, 16.0 / 9, none),
              fxModernLive(r.id, {}, g.u, g.v, t, c1, c2, 1, 1, 16.0 / 9, none).c)
        << g.id;
  }
  fxFamilyRegistry() = saved;
  modernNeighbourRegistry() = savedN;
}

// The layout outlines chosen once per surface give the same pictures as choosing them at every pixel.
TEST(ModernRender, PreparedLayoutPicksEqualDirect) {
  const std::vector<std::vector<fxOutline>> layouts = {
      {},
      {{{}, "seat", 0.1, 0.5, 0.3, 0.9}},
      {{{}, "object", 0.0, 0.0, 0.2, 0.2}, {{}, "door", 0.6, 0.1, 0.9, 0.95}, {{}, "window", 0.2, 0.1, 0.4, 0.4}},
      {{{}, "screen", 0.5, 0.2, 0.8, 0.5}, {{}, "lamp", 0.1, 0.1, 0.2, 0.3}, {{}, "storage", 0.3, 0.6, 0.5, 0.9}},
      {{{}, "Lamp", 0.5, 0.2, 0.8, 0.5}, {{}, "vessel", 0.7, 0.7, 0.9, 0.9}},
  };
  for (const auto& layout : layouts) {
    fxCtx direct;
    direct.Layout = layout;
    fxCtx prepared = direct;
    modernLayoutPicks picks = prepareModernLayoutPicks(layout);
    prepared.ModernLayout = &picks;
    for (const char* id : {"m-stained", "m-ghostpop", "m-pumpkins", "m-fireflies"}) {
      for (double t : {0.5, 3.3, 12.0}) {
        for (int j = 0; j <= 12; ++j) {
          for (int i = 0; i <= 16; ++i) {
            double u = i / 16.0, v = j / 12.0;
            fxClaim a = fxModernLive(id, {}, u, v, t, rgb{1, 0.7f, 0.3f}, rgb{}, 1.3, 1, 1.6, direct);
            fxClaim b = fxModernLive(id, {}, u, v, t, rgb{1, 0.7f, 0.3f}, rgb{}, 1.3, 1, 1.6, prepared);
            ASSERT_TRUE(a.ok && b.ok) << id;
            ASSERT_EQ(std::memcmp(&a.c, &b.c, sizeof(rgb)), 0) << id << " " << layout.size() << " " << u << "," << v;
          }
        }
      }
    }
  }
  // The picks themselves.
  modernLayoutPicks p = prepareModernLayoutPicks(layouts[3]);
  EXPECT_TRUE(p.lampOrScreen.ok);
  EXPECT_DOUBLE_EQ(p.lampOrScreen.mx, 0.65);  // the screen comes first
  EXPECT_DOUBLE_EQ(p.vesselStorageSeat.mv, 0.75);
  EXPECT_DOUBLE_EQ(p.windowOrDoor.mx, 0.65);  // neither: the first outline
  EXPECT_FALSE(prepareModernLayoutPicks(layouts[1]).lampOrScreen.ok);
  EXPECT_FALSE(prepareModernLayoutPicks(layouts[4]).lampOrScreen.ok);  // kinds match exactly
  EXPECT_FALSE(prepareModernLayoutPicks({}).windowOrDoor.ok);
}

TEST(ModernRender, LegacyAliasesPlayTheirModernEffects) {
  fxFamilies saved = fxFamilyRegistry();
  modernRegister();
  const fxCtx ctx;
  for (auto [legacy, modern] : {std::pair{"toxic", "m-witch"}, std::pair{"aurora", "m-spectral"}}) {
    fxResolved on = fxResolve(legacy, true, fxFamilyRegistry());
    EXPECT_EQ(on.id, modern);
    fxResolved off = fxResolve(legacy, false, fxFamilyRegistry());
    EXPECT_EQ(off.id, legacy);
    rgb a = fxPixelRouted(on.id, on.route, {}, 0.4, 0.6, 2, rgb{1, 1, 1}, rgb{}, 1, 1, 1, 1.5, ctx);
    fxResolved m = fxResolve(modern, true, fxFamilyRegistry());
    EXPECT_EQ(a, fxPixelRouted(m.id, m.route, {}, 0.4, 0.6, 2, rgb{1, 1, 1}, rgb{}, 1, 1, 1, 1.5, ctx));
  }
  fxFamilyRegistry() = saved;
}

}  // namespace
}  // namespace lw
