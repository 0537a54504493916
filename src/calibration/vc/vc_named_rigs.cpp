#include "calibration/vc/vc_named_rigs.h"

namespace lw {

vcSimConfig vcFlatWallConfig(bool fullSize) {
  vcSimConfig c = vcDefaultSimConfig();
  c.CamW = fullSize ? 1280 : 640;
  c.CamH = fullSize ? 720 : 360;
  c.ProjW = fullSize ? 1920 : 960;
  c.ProjH = fullSize ? 1080 : 540;
  auto sc = std::make_shared<vcSimScene>();
  sc->WallY = 3;
  sc->Seed = c.Seed;
  vcSimObj wall;
  wall.Name = "wall";
  wall.Class = "wall";
  wall.Kind = vcSimPlane;
  wall.N = {0, -1, 0};
  wall.D = -sc->WallY;
  wall.Mat.Albedo = {0.76, 0.73, 0.68};
  wall.Mat.Tex = 1;
  sc->Add(wall);
  c.Scene = std::move(sc);
  return c;
}

}  // namespace lw
