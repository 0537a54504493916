#include "calibration/vc/vc_sim_room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lw {
namespace {

vcSimLens testLens() {
  vcSimLens l;
  l.W = 640;
  l.H = 480;
  l.Fx = 500;
  l.Fy = 520;
  l.Cx = 321;
  l.Cy = 238;
  l.K1 = -0.08;
  l.K2 = 0.02;
  const vcSimPose p = vcSimLookAt({0.2, -0.1, 0.7}, {0.0, 3.0, 0.5}, 0.05);
  l.R = p.R;
  l.T = p.T;
  return l;
}

TEST(VcSimRoom, LensProjectsUndistortsAndCastsRaysConsistently) {
  const vcSimLens l = testLens();
  // A pixel's ray, followed to any depth, projects back onto the pixel.
  const double pixels[][2] = {{0, 0}, {639, 479}, {321, 238}, {100.25, 400.75}};
  for (const auto& px : pixels) {
    const vcSimRay r = l.Ray(px[0], px[1]);
    EXPECT_NEAR(r.D.Norm(), 1, 1e-15);
    const vcSimProjection p = l.Project(r.O.Add(r.D.Scale(2.5)));
    ASSERT_TRUE(p.Ok);
    EXPECT_NEAR(p.U, px[0], 1e-9);
    EXPECT_NEAR(p.V, px[1], 1e-9);
  }
  // A point on or behind the lens plane is refused but its depth is still reported.
  const vcVec3 axis{l.R.m[6], l.R.m[7], l.R.m[8]};
  const vcSimProjection behind = l.Project(l.Center().Sub(axis.Scale(0.5)));
  EXPECT_FALSE(behind.Ok);
  EXPECT_NEAR(behind.Depth, -0.5, 1e-12);
  EXPECT_FALSE(l.Project(l.Center()).Ok);

  // Without distortion Undistort is the plain normalisation.
  vcSimLens flat = l;
  flat.K1 = flat.K2 = 0;
  const auto [x, y] = flat.Undistort(421, 138);
  EXPECT_EQ(x, (421 - 321) / 500.0);
  EXPECT_EQ(y, (138 - 238) / 520.0);
  // The target of a look-at pose sits on the optical axis, straight ahead.
  const vcSimPose p = vcSimLookAt({0.2, -0.1, 0.7}, {0.0, 3.0, 0.5}, 0.05);
  const vcVec3 t = p.R.MulVec({0.0, 3.0, 0.5}).Add(p.T);
  EXPECT_NEAR(t.x, 0, 1e-12);
  EXPECT_NEAR(t.y, 0, 1e-12);
  EXPECT_GT(t.z, 0);
  // Upright without roll: lens y points down.
  const vcSimPose up = vcSimLookAt({0, 0, 1}, {0, 5, 1}, 0);
  EXPECT_NEAR(up.R.At(1, 2), -1, 1e-15);
  EXPECT_NEAR(up.R.At(0, 0), 1, 1e-15);
}

TEST(VcSimRoom, ObjectIntersections) {
  vcSimObj box;
  box.Kind = vcSimBox;
  box.Center = {0, 0, 0};
  box.Half = {1, 1, 1};
  box.Yaw = 0.3;
  vcSimObj cyl;
  cyl.Kind = vcSimCylinder;
  cyl.Center = {0, 0, 0};
  cyl.Radius = 0.5;
  cyl.Z0 = 0;
  cyl.Z1 = 1;
  vcSimObj sph;
  sph.Kind = vcSimSphere;
  sph.Center = {0, 0, 0};
  sph.Radius = 1;
  vcSimObj rect;
  rect.Kind = vcSimRect;
  rect.N = {0, -1, 0};
  rect.D = -3;
  rect.Min = {-1, 0};
  rect.Max = {1, 1};

  struct Case {
    const char* what;
    const vcSimObj* obj;
    vcVec3 o, d;
    bool hit;
    double t;
    vcVec3 n;
  };
  const double inf = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"ray from inside the box misses it", &box, {0, 0, 0}, {0, 1, 0}, false, inf, {}},
      {"ray down onto the box top", &box, {0.1, 0.1, 5}, {0, 0, -1}, true, 4, {0, 0, 1}},
      {"ray in a face plane outside its slab misses", &box, {0, -5, 1.5}, {0, 1, 0}, false, inf, {}},
      {"straight down onto the cylinder hits the cap", &cyl, {0.1, 0, 3}, {0, 0, -1}, true, 2, {0, 0, 1}},
      {"up through the open bottom reports the cap", &cyl, {0.1, 0, -2}, {0, 0, 1}, true, 3, {0, 0, 1}},
      {"side of the cylinder", &cyl, {-3, 0, 0.5}, {1, 0, 0}, true, 2.5, {-1, 0, 0}},
      {"above the cylinder top misses", &cyl, {-3, 0, 1.5}, {1, 0, 0}, false, inf, {}},
      {"sphere from outside", &sph, {0, -3, 0}, {0, 1, 0}, true, 2, {0, -1, 0}},
      {"sphere from inside exits", &sph, {0, 0, 0}, {0, 1, 0}, true, 1, {0, 1, 0}},
      {"poster corner is inside", &rect, {1, 0, 1}, {0, 1, 0}, true, 3 - 1e-7, {0, -1, 0}},
      {"beside the poster misses", &rect, {1.01, 0, 0.5}, {0, 1, 0}, false, inf, {}},
      {"parallel to a plane misses", &rect, {0, 0, 0.5}, {1, 0, 0}, false, inf, {}},
  };
  for (const Case& c : cases) {
    const vcSimHitT h = c.obj->intersect(1e-9, c.o, c.d);
    EXPECT_EQ(h.Hit, c.hit) << c.what;
    if (!h.Hit || !c.hit) continue;
    EXPECT_NEAR(h.T, c.t, 1e-12) << c.what;
    EXPECT_NEAR(h.N.x, c.n.x, 1e-12) << c.what;
    EXPECT_NEAR(h.N.y, c.n.y, 1e-12) << c.what;
    EXPECT_NEAR(h.N.z, c.n.z, 1e-12) << c.what;
  }
  // A turned box: its side normal turns with it.
  const vcSimHitT side = box.intersect(1e-9, {-5 * std::cos(0.3), -5 * std::sin(0.3), 0},
                                       {std::cos(0.3), std::sin(0.3), 0});
  ASSERT_TRUE(side.Hit);
  EXPECT_NEAR(side.T, 4, 1e-12);
  EXPECT_NEAR(side.N.x, -std::cos(0.3), 1e-12);
  EXPECT_NEAR(side.N.y, -std::sin(0.3), 1e-12);
  // Along a face plane inside its slab the box is still hit.
  vcSimObj plain = box;
  plain.Yaw = 0;
  EXPECT_TRUE(plain.intersect(1e-9, {0.5, -5, 0.5}, {0, 1, 0}).Hit);
}

TEST(VcSimRoom, SceneCastingShadowsAndTies) {
  const auto sc = vcSimDefaultScene(1);
  ASSERT_EQ(sc->Objs.size(), 7u);
  const char* names[] = {"wall", "floor", "box", "cylinder", "sphere", "poster", "small dark box"};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(sc->Objs[i].Name, names[i]);
    EXPECT_EQ(sc->Objs[i].ID, static_cast<std::int64_t>(i) + 1);
  }
  // The poster wins over the wall it lies on; a shadow ray never stops at it.
  const vcVec3 o{-0.9, 0.5, 1.0}, d{0, 1, 0};
  const auto [hit, ok] = sc->Cast(o, d);
  ASSERT_TRUE(ok);
  EXPECT_EQ(sc->Objs[static_cast<std::size_t>(hit.Obj)].Name, "poster");
  vcSimScene posterOnly;
  posterOnly.Add(sc->Objs[5]);
  EXPECT_TRUE(posterOnly.Cast(o, d).second);
  EXPECT_FALSE(posterOnly.Occluded(10, o, d));
  // Away from everything: no hit, the largest finite t, no object.
  const auto [miss, mok] = sc->Cast({0, 1, 1}, {0, -1, 0});
  EXPECT_FALSE(mok);
  EXPECT_EQ(miss.Obj, -1);
  EXPECT_EQ(miss.T, std::numeric_limits<double>::max());
  // The box shadows the floor behind it seen from the front.
  EXPECT_TRUE(sc->Occluded(0.6, {-0.5, 2.0, 0.1}, {0, 1, 0}));
  EXPECT_FALSE(sc->Occluded(0.2, {-0.5, 2.0, 0.1}, {0, 1, 0}));

  // Two planes at the same distance: the earlier object is reported.
  vcSimScene twin;
  vcSimObj a;
  a.Kind = vcSimPlane;
  a.N = {0, 1, 0};
  a.D = 2;
  twin.Add(a);
  twin.Add(a);
  const auto [th, tok] = twin.Cast({0, 0, 0}, {0, 1, 0});
  ASSERT_TRUE(tok);
  EXPECT_EQ(th.Obj, 0);
  EXPECT_EQ(twin.Objs[1].ID, 2);
}

TEST(VcSimRoom, HashNoiseAndTextures) {
  // Pinned values: the hash must be the same on every platform and build.
  EXPECT_EQ(vcSimHash(0, 0, 0), 0.0);
  EXPECT_EQ(vcSimHash(1, 2, 3), 0.18969799683221122);
  EXPECT_EQ(vcSimHash(-1, 77, 1), 0.0478004980935155);
  for (std::int64_t i = -50; i < 50; ++i) {
    const double h = vcSimHash(i, i * 7919, -i);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 1);
    const double n = vcSimNoise(5, i * 0.37, i * -1.3);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 1);
  }
  // Value noise passes through the lattice values.
  EXPECT_EQ(vcSimNoise(9, 3, -4), vcSimHash(3, -4, 9));

  // The colour chart keeps its column inside 0..3 on the rectangle's edges and ignores the albedo.
  const auto sc = vcSimDefaultScene(1);
  const std::int64_t poster = 5;
  const vcVec3 corners[] = {{-1.15, 3, 0.75}, {-0.6, 3, 1.3}, {-0.6, 3, 0.75}, {-1.15, 3, 1.3}};
  const vcVec3 chart[] = {{0.8, 0.15, 0.1}, {0.95, 0.75, 0.1}, {0.1, 0.45, 0.8}, {0.15, 0.65, 0.25}};
  for (const vcVec3& p : corners) {
    const vcVec3 a = sc->Albedo(poster, p);
    bool known = false;
    for (const vcVec3& c : chart) known = known || a == c || a == c.Scale(0.55);
    EXPECT_TRUE(known) << p.x << " " << p.z;
  }
  // Textured surfaces stay near their albedo.
  const vcVec3 w = sc->Albedo(0, {0.3, 3, 1.1});
  EXPECT_NEAR(w.x / 0.76, w.y / 0.73, 1e-12);
  EXPECT_NEAR(w.x, 0.76, 0.76 * 0.09);
}

}  // namespace
}  // namespace lw
