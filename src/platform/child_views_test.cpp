#include "platform/child_views.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/headless_window_system.h"

namespace lw {
namespace {

using T = WindowEvent::Type;

struct Seen {
  WindowId who;
  T type;
  int x, y;
  bool operator==(const Seen&) const = default;
};

class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<HeadlessWindowSystem>();
    hs = h.get();
    prev = setWindowSystem(std::move(h));
    auto record = [this](WindowId id, const WindowEvent& ev) {
      if (ev.type != T::Paint) seen.push_back(Seen{id, ev.type, ev.x, ev.y});
      if (ev.type == T::Paint) ++paints[id];
    };
    auto p = hs->createWindow(WindowSpec{"parent", 0, 0, 100, 80}, record);
    ASSERT_TRUE(p);
    parent = *p;
    auto v = hs->createView(parent, Rect{10, 20, 30, 20}, record);
    ASSERT_TRUE(v);
    view = *v;
    pump();
    seen.clear();
  }
  void TearDown() override { setWindowSystem(std::move(prev)); }
  void pump() {
    hs->post([this] { hs->quit(0); });
    hs->runLoop();
  }
  // The parent's composed picture at x, y as (blue, green, red).
  std::vector<int> at(int x, int y) {
    int w = 0, h = 0;
    auto px = hs->frame(parent, w, h);
    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }
  void presentSolid(WindowId w, int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = b;
      px[i + 1] = g;
      px[i + 2] = r;
    }
    EXPECT_TRUE(hs->present(w, BgraView{px.data(), px.size(), width, height}));
  }
  WindowEvent ev(T type, int x, int y, int button = 0) {
    WindowEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
  }

  HeadlessWindowSystem* hs = nullptr;
  std::unique_ptr<WindowSystem> prev;
  WindowId parent = 0, view = 0;
  std::vector<Seen> seen;
  std::map<WindowId, int> paints;
};

// The view's picture lies over the parent's last one; hidden, moved or resized, the parent shows through
// what it uncovers, and a view without a picture of its size is black.
TEST_F(Views, ComposedOverTheParentsLastPicture) {
  const std::vector<int> parentCol{10, 20, 30}, viewCol{200, 100, 50}, black{0, 0, 0};
  presentSolid(parent, 50, 40, 10, 20, 30);  // stretched over the client
  EXPECT_EQ(at(9, 19), parentCol);
  EXPECT_EQ(at(10, 20), black);  // no picture yet
  presentSolid(view, 3, 2, 200, 100, 50);
  EXPECT_EQ(at(10, 20), viewCol);
  EXPECT_EQ(at(39, 39), viewCol);
  EXPECT_EQ(at(40, 39), parentCol);
  int vw = 0, vh = 0;
  EXPECT_EQ(hs->frame(view, vw, vh).size(), 30u * 20 * 4);
  Rect r;
  ASSERT_TRUE(hs->windowRect(view, r));
  EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({10, 20, 30, 20}));

  hs->hideWindow(view);
  EXPECT_FALSE(hs->isVisible(view));
  EXPECT_EQ(at(10, 20), parentCol);
  hs->showWindow(view, false);
  EXPECT_EQ(at(10, 20), viewCol);  // its picture was kept

  hs->moveView(view, Rect{50, 50, 30, 20});
  EXPECT_EQ(at(10, 20), parentCol);
  EXPECT_EQ(at(50, 50), viewCol);
  hs->moveView(view, Rect{50, 50, 40, 20});
  EXPECT_EQ(at(50, 50), black);  // resized: black until it paints again
  int cw = 0, ch = 0;
  hs->clientSize(view, cw, ch);
  EXPECT_EQ(cw, 40);
  pump();
  EXPECT_GE(paints[view], 1);
}

// Moves and presses reach the view under the pointer in its own coordinates; a held button keeps them
// where the press went; the wheel stays with the window; leaving one for the other says so.
TEST_F(Views, PointerEventsGoWhereThePointerIs) {
  struct Step {
    WindowEvent in;
    std::vector<Seen> want;
  };
  const WindowId P = parent, V = view;
  const std::vector<Step> steps = {
      {ev(T::MouseMove, 5, 5), {{P, T::MouseMove, 5, 5}}},
      {ev(T::MouseMove, 15, 25), {{P, T::MouseLeave, 0, 0}, {V, T::MouseMove, 5, 5}}},
      {ev(T::MouseDown, 16, 26, 1), {{V, T::MouseDown, 6, 6}}},
      {ev(T::MouseMove, 90, 70), {{V, T::MouseMove, 80, 50}}},  // held: still the view's
      {ev(T::MouseUp, 90, 70, 1), {{V, T::MouseUp, 80, 50}}},
      {ev(T::MouseMove, 91, 71), {{V, T::MouseLeave, 0, 0}, {P, T::MouseMove, 91, 71}}},
      {ev(T::Wheel, 15, 25), {{P, T::Wheel, 15, 25}}},
      {ev(T::MouseDown, 5, 5, 1), {{P, T::MouseDown, 5, 5}}},
      {ev(T::MouseMove, 15, 25), {{P, T::MouseMove, 15, 25}}},  // a drag of the window passes over it
      {ev(T::MouseUp, 15, 25, 1), {{P, T::MouseUp, 15, 25}}},
      {ev(T::MouseMove, 16, 25), {{P, T::MouseLeave, 0, 0}, {V, T::MouseMove, 6, 5}}},
      {ev(T::MouseLeave, 0, 0), {{V, T::MouseLeave, 0, 0}}},  // out of the window from over the view
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    seen.clear();
    hs->inject(parent, steps[i].in);
    pump();
    EXPECT_EQ(seen, steps[i].want) << "step " << i;
  }
  hs->hideWindow(view);
  seen.clear();
  hs->inject(parent, ev(T::MouseMove, 15, 25));
  pump();
  EXPECT_EQ(seen, (std::vector<Seen>{{P, T::MouseMove, 15, 25}}));
}

TEST_F(Views, HiddenViewsAreNotPaintedAndGoWithTheirWindow) {
  paints.clear();
  hs->hideWindow(view);
  hs->invalidate(view);
  pump();
  EXPECT_EQ(paints[view], 0);
  hs->showWindow(view, false);
  pump();
  EXPECT_EQ(paints[view], 1);

  EXPECT_FALSE(hs->createView(12345, Rect{0, 0, 5, 5}, {}));
  hs->destroyWindow(parent);
  EXPECT_FALSE(hs->isWindow(view));
  EXPECT_EQ(seen, (std::vector<Seen>{{view, T::Destroyed, 0, 0}, {parent, T::Destroyed, 0, 0}}));
}

}  // namespace
}  // namespace lw
