#include "project/outline_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/atomic_file.h"
#include "base/clock.h"
#include "base/format.h"
#include "project/outline_history_autosave.h"
#include "project/project_json.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;
using Clock = std::chrono::system_clock;

Surface surf(std::string id, std::vector<Point> poly, std::string cls = "wall") {
  Surface s;
  s.id = std::move(id);
  s.cls = std::move(cls);
  s.poly = std::move(poly);
  return s;
}

customObjectSet setOf(int n, Size2 scene = {640, 480}) {
  customObjectSet s;
  s.Version = 1;
  s.Scene = scene;
  s.Objects.emplace();
  for (int i = 0; i < n; ++i) {
    double x = 0.01 * i;
    s.Objects->push_back(surf("s" + std::to_string(i), {{x, 0.1}, {0.5, 0.1}, {0.5, 0.6}}));
  }
  return s;
}

Clock::time_point at(std::int64_t sec) { return Clock::time_point(std::chrono::seconds(sec)); }

std::vector<std::string> historyFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutlineHistoryStore, KeepsFifteenPrunesOldFilesAndNeverThePhoto) {
  TempDir dir;
  const fs::path folder = dir / "h";
  const fs::path photo = dir / "room.photo.jpg";
  writeFile(photo, "photo");
  const RgbaImage thumb = RgbaImage::filled(8, 8, 1, 2, 3, 255);
  std::vector<outlineHistoryEntry> made;
  for (int i = 1; i <= 17; ++i) {
    auto r = recordOutlineHistory(folder, &thumb, photo.string(), at(1'700'000'000 + i), setOf(i));
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->recorded);
    made.push_back(r->entry);
  }
  auto list = listOutlineHistory(folder);
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list.front(), made.back());
  EXPECT_EQ(list.back(), made[2]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(fs::exists(folder / made[i].File));
    EXPECT_FALSE(fs::exists(folder / made[i].Thumb));
  }
  EXPECT_TRUE(fs::exists(folder / made[2].File));
  EXPECT_TRUE(fs::exists(folder / made[2].Thumb));
  EXPECT_TRUE(fs::exists(photo));
  EXPECT_EQ(list.front().Photo, photo.string());
  EXPECT_EQ(list.front().Count, 17);
  EXPECT_EQ(list.front().Order, 1'700'000'017'000'000'000);
  EXPECT_EQ(list.front().At, 1'700'000'017);

  // The same outlines again: nothing written, the newest entry handed back.
  auto again = recordOutlineHistory(folder, &thumb, "", at(1'800'000'000), setOf(17));
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->recorded);
  EXPECT_EQ(again->entry, made.back());
  EXPECT_EQ(listOutlineHistory(folder).size(), 15u);

  auto loaded = loadOutlineHistorySet(folder, made.back().ID);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(outlineHistoryFingerprint(*loaded), made.back().Fingerprint);
  EXPECT_EQ(outlineHistoryThumbPath(folder, made.back().ID), folder / made.back().Thumb);
  EXPECT_EQ(loadOutlineHistorySet(folder, made[0].ID).error().message(),
            "outline history entry " + made[0].ID + " not found");
}

TEST(OutlineHistoryStore, EntryIdAndIndexBytes) {
  TempDir dir;
  auto r = recordOutlineHistory(dir / "h", nullptr, "", at(1'700'000'000) + std::chrono::milliseconds(250),
                                setOf(1, {0, 0}));
  ASSERT_TRUE(r);
  const outlineHistoryEntry& e = r->entry;
  LocalTime lt = civilTime(at(1'700'000'000), false);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "oh-%04d%02d%02d-%02d%02d%02d-", lt.year, lt.month, lt.day, lt.hour, lt.minute,
                lt.second);
  EXPECT_TRUE(e.ID.starts_with(stamp)) << e.ID;
  EXPECT_EQ(e.ID.size(), std::string(stamp).size() + 6);
  EXPECT_EQ(e.Thumb, "");
  std::string index = testing::readFile(dir / "h" / "index.json");
  EXPECT_EQ(index, "{\n \"version\": 1,\n \"entries\": [\n  {\n   \"id\": \"" + e.ID +
                       "\",\n   \"at\": 1700000000,\n   \"order\": 1700000000250000000,\n   \"count\": 1,\n"
                       "   \"fingerprint\": \"" + e.Fingerprint + "\",\n   \"file\": \"" + e.File +
                       "\",\n   \"scene\": [\n    0,\n    0\n   ]\n  }\n ]\n}");
  EXPECT_EQ(e.Fingerprint.size(), 64u);
}

TEST(OutlineHistoryStore, PendingSkipsAbsorbOneRecordingEach) {
  TempDir dir;
  const fs::path folder = dir / "h";
  const customObjectSet s = setOf(2);
  const std::string fp = outlineHistoryFingerprint(s);
  outlineHistorySkipNext(folder, fp);
  outlineHistorySkipNext(folder, fp);
  for (int i = 0; i < 2; ++i) {
    auto r = recordOutlineHistory(folder, nullptr, "", at(1'700'000'000 + i), s);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->recorded);
    EXPECT_EQ(r->entry.Fingerprint, fp);
    EXPECT_EQ(r->entry.ID, "");
  }
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(recordOutlineHistory(folder, nullptr, "", at(1'700'000'010), s)->recorded);

  outlineHistorySkipNext(folder, fp);
  outlineHistoryCancelSkip(folder, fp);
  EXPECT_FALSE(outlineHistoryConsumeSkip(folder, fp));
}

TEST(OutlineHistoryStore, LostOrForeignIndexIsRebuiltFromSnapshots) {
  TempDir dir;
  const fs::path folder = dir / "h";
  const RgbaImage thumb = RgbaImage::filled(8, 8, 0, 0, 0, 255);
  std::vector<outlineHistoryEntry> made;
  for (int i = 1; i <= 3; ++i) {
    made.push_back(recordOutlineHistory(folder, i == 2 ? nullptr : &thumb, "/p.jpg", at(1'700'000'000 + i),
                                        setOf(i))->entry);
    fs::last_write_time(folder / made.back().File, fs::file_time_type::clock::now() + std::chrono::seconds(i));
  }
  writeFile(folder / "oh-broken.json", "{not json");
  writeFile(folder / "oh-v2.json", R"({"Version": 2, "Scene": [1, 1], "Objects": []})");

  for (std::string index : {"", R"({"version": 2, "entries": []})"}) {
    fs::remove(folder / "index.json.bak");
    if (index.empty()) {
      fs::remove(folder / "index.json");
    } else {
      writeFile(folder / "index.json", index);
    }
    auto list = listOutlineHistory(folder);
    ASSERT_EQ(list.size(), 3u) << index;
    for (int i = 0; i < 3; ++i) {
      const outlineHistoryEntry& want = made[2 - i];
      EXPECT_EQ(list[i].ID, want.ID);
      EXPECT_EQ(list[i].Fingerprint, want.Fingerprint);
      EXPECT_EQ(list[i].Count, want.Count);
      EXPECT_EQ(list[i].Thumb, want.Thumb);
      EXPECT_EQ(list[i].Photo, "");
      EXPECT_EQ(list[i].At, list[i].Order / 1'000'000'000);
      EXPECT_TRUE(outlineHistoryLabel(list[i], {640, 480}).ends_with(" (outlines only)"));
    }
  }
}

TEST(OutlineHistoryStore, PruningDeletesOnlyHistoryFiles) {
  TempDir dir;
  const fs::path folder = dir / "h";
  writeFile(dir / "room.json", "project");
  writeFile(folder / "keep.json", "x");
  // A hand-edited index whose oldest entries name files that are not the history's own.
  std::string entries;
  for (int i = 0; i < 15; ++i) {
    std::string file = i == 13 ? "../room.json" : i == 14 ? "keep.json" : "oh-x" + std::to_string(i) + ".json";
    entries += std::string(i ? "," : "") + R"({"id": "oh-x)" + std::to_string(i) + R"(", "at": 1, "count": 1,
      "fingerprint": "f)" + std::to_string(i) + R"(", "file": ")" + file + R"(", "thumb": "../room.json", "scene": [0, 0]})";
  }
  writeFile(folder / "index.json", R"({"version": 1, "entries": [)" + entries + "]}");
  ASSERT_TRUE(recordOutlineHistory(folder, nullptr, "", at(1'700'000'000), setOf(1)));
  ASSERT_TRUE(recordOutlineHistory(folder, nullptr, "", at(1'700'000'001), setOf(2)));
  EXPECT_TRUE(fs::exists(dir / "room.json"));
  EXPECT_TRUE(fs::exists(folder / "keep.json"));
  EXPECT_EQ(listOutlineHistory(folder).size(), 15u);
}

TEST(OutlineHistoryStore, FolderNames) {
  struct Case {
    const char* project;
    const char* folder;
  } cases[] = {
      {"/x/projects/room.json", "room.outline-history"},
      {"/x/projects/my.room.json", "my.room.outline-history"},
      {"/x/projects/.json", "project.outline-history"},
      {"", "project.outline-history"},
      {"/x/projects/noext", "noext.outline-history"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outlineHistoryDir("/data", c.project), fs::path("/data/native-maps") / c.folder) << c.project;
  }
}

TEST(OutlineHistoryStore, Fingerprints) {
  customObjectSet a = setOf(2);
  customObjectSet b = a;
  EXPECT_EQ(outlineHistoryFingerprint(a), outlineHistoryFingerprint(b));
  b.Scene = {641, 480};
  EXPECT_NE(outlineHistoryFingerprint(a), outlineHistoryFingerprint(b));
  b = a;
  (*b.Objects)[0].poly->at(0)[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(outlineHistoryFingerprint(b).starts_with("invalid:"));
}

TEST(OutlineHistoryStore, Labels) {
  outlineHistoryEntry e;
  LocalTime lt = civilTime(Clock::time_point(std::chrono::milliseconds(1'700'000'000'250)), false);
  static const char* kMon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char when[40];
  std::snprintf(when, sizeof when, "%s %d %02d:%02d:%02d.250", kMon[lt.month - 1], lt.day, lt.hour, lt.minute,
                lt.second);
  struct Case {
    std::int64_t count;
    std::string photo;
    Size2 scene, current;
    std::string tail;
  } cases[] = {
      {1, "/p.jpg", {640, 480}, {640, 480}, " - 1 outline"},
      {0, "/p.jpg", {640, 480}, {640, 480}, " - 0 outlines"},
      {2, "", {640, 480}, {640, 480}, " - 2 outlines (outlines only)"},
      {2, "/p.jpg", {640, 480}, {800, 600}, " - 2 outlines (! from 640x480)"},
      {2, "", {640, 480}, {0, 0}, " - 2 outlines (outlines only)"},
      {2, "/p.jpg", {0, 0}, {800, 600}, " - 2 outlines"},
  };
  for (const Case& c : cases) {
    e.Order = 1'700'000'000'250'000'000;
    e.Count = c.count;
    e.Photo = c.photo;
    e.Scene = c.scene;
    EXPECT_EQ(outlineHistoryLabel(e, c.current), when + c.tail);
  }
  e.Order = 0;
  e.At = 1'700'000'000;
  EXPECT_TRUE(outlineHistoryLabel(e, {}).find(".000 - ") != std::string::npos);
}

bool isColour(const RgbaImage& img, int x, int y, std::array<std::uint8_t, 4> c) {
  const std::uint8_t* p = img.at(x, y);
  return p[0] == c[0] && p[1] == c[1] && p[2] == c[2] && p[3] == c[3];
}

TEST(OutlineHistoryThumb, PhotoIsFittedAndOutlinesFollowIt) {
  RgbaImage photo = RgbaImage::filled(640, 480, 200, 0, 0, 255);
  photo.at(639, 479)[1] = 99;  // bottom-right photo pixel
  customObjectSet s = setOf(0);
  s.Objects->push_back(surf("a", {{0, 0}, {1, 0}}, "door"));  // 2-point poly: the quad is drawn
  s.Objects->back().quad = std::vector<Point>{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  RgbaImage img = renderOutlineHistoryThumb(&photo, 320, 200, s);
  ASSERT_EQ(img.W, 320);
  ASSERT_EQ(img.H, 200);
  const std::array<std::uint8_t, 4> bg{20, 22, 30, 255}, door{255, 170, 60, 255};
  // Drawn 266 x 200 at left offset 27.
  EXPECT_TRUE(isColour(img, 25, 100, bg));
  EXPECT_TRUE(isColour(img, 27 + 266 + 2, 100, bg));
  EXPECT_TRUE(isColour(img, 100, 100, {200, 0, 0, 255}));
  // The quad's edges run along the drawn area's border, not the picture's.
  EXPECT_TRUE(isColour(img, 27, 100, door));
  EXPECT_TRUE(isColour(img, 27 + 266, 100, door));
  EXPECT_TRUE(isColour(img, 150, 0, door));
  EXPECT_TRUE(isColour(img, 150, 199, door));
  EXPECT_TRUE(isColour(img, 5, 0, bg));

  // Small sizes are raised to 8; no photo: outlines span the whole picture.
  RgbaImage tiny = renderOutlineHistoryThumb(nullptr, 2, 0, setOf(0));
  EXPECT_EQ(tiny.W, 8);
  EXPECT_EQ(tiny.H, 8);
}

TEST(OutlineHistoryThumb, SkipsShortOutlinesAndNonFiniteEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  customObjectSet s = setOf(0);
  s.Objects->push_back(surf("short", {{0.1, 0.1}, {0.9, 0.9}}, "tv"));
  s.Objects->back().quad = std::vector<Point>{{0.1, 0.9}, {0.9, 0.1}};
  // Triangle with one NaN corner: only the edge between the two finite corners is drawn.
  s.Objects->push_back(surf("nan", {{0.25, 0.5}, {0.75, 0.5}, {nan, 0.9}}, "nosuchclass"));
  RgbaImage img = renderOutlineHistoryThumb(nullptr, 100, 100, s);
  int white = 0, other = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (isColour(img, x, y, {255, 255, 255, 255})) {
        ++white;
        EXPECT_TRUE(x >= 24 && x <= 76 && y >= 49 && y <= 51) << x << "," << y;
      } else if (!isColour(img, x, y, {20, 22, 30, 255})) {
        ++other;
      }
    }
  }
  EXPECT_GT(white, 100);
  EXPECT_EQ(other, 0);
}

TEST(OutlineHistoryThumb, LinesAreClampedToThePicture) {
  RgbaImage img = RgbaImage::filled(10, 10, 0, 0, 0, 255);
  drawLineHist(img, {9, 9, 9, 255}, 2, -1e9, 0, 1e9, 0);
  for (int x = 0; x < 10; ++x) EXPECT_TRUE(isColour(img, x, 0, {9, 9, 9, 255})) << x;
  EXPECT_TRUE(isColour(img, 5, 2, {0, 0, 0, 255}));
  drawLineHist(img, {7, 7, 7, 255}, 2, 1e300, 1e300, 1e300, -1e300);  // x clamped to 10: just outside
  for (int y = 0; y < 10; ++y) EXPECT_TRUE(isColour(img, 9, y, {7, 7, 7, 255})) << y;
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// A project with n surfaces of k points each, told apart by shift.
Project roomOf(int n, int k, double shift) {
  Project p;
  p.scene = {640, 480};
  p.surfaces.emplace();
  for (int i = 0; i < n; ++i) {
    std::vector<Point> pts;
    for (int j = 0; j < k; ++j) pts.push_back({(j % 97) / 97.0 + shift, (j % 89) / 89.0 + 0.001 * i});
    p.surfaces->push_back(surf("s" + std::to_string(i), std::move(pts)));
  }
  return p;
}

using testing::logged;
using testing::takeLogLines;

TEST(OutlineHistoryPump, BoundedStopKeepsWhatIsLeftForTheNextStart) {
  TempDir t;
  const fs::path project = t / "projects" / "room.json";
  const fs::path folder = outlineHistoryDir(t.path(), project);
  // Given up at exit, a worker may still be preparing while the program ends: the pumps are never destroyed.
  static auto* exiting = new outlineHistoryPump;
  static auto* next = new outlineHistoryPump;

  // Two saves of the same file; the second replaces the first.
  std::vector<std::int64_t> orders;
  fs::create_directories(project.parent_path());
  for (int save = 0; save < 2; ++save) {
    auto bytes = std::make_shared<const std::string>(encodeProject(roomOf(4, 5000, save * 0.01)).value());
    ASSERT_TRUE(writeFileAtomic(project, *bytes));
    const auto when = at(1'700'000'000 + save);
    orders.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count());
    exiting->enqueueSaved(folder, bytes, project, "", when);
  }
  takeLogLines();
  const std::size_t kept = exiting->stopWithin(std::chrono::milliseconds(0));
  ASSERT_GE(kept, 1u);
  EXPECT_EQ(takeLogLines(), std::vector<std::string>{format(
                                "Outline history: %d version(s) not stored before exit - kept, and stored at the next "
                                "start.",
                                kept)});
  // The newest save is still the project file itself: kept as a link, not a second copy.
  EXPECT_EQ(fs::hard_link_count(project), 2u);

  // The next start stores them, oldest first, and removes what was kept.
  EXPECT_EQ(next->resumePending(t / "native-maps"), kept);
  next->flush();
  const auto entries = listOutlineHistory(folder);
  ASSERT_GE(entries.size(), kept);
  EXPECT_EQ(entries.front().Order, orders.back());
  EXPECT_EQ(entries.front().Count, 4);
  for (const auto& e : fs::directory_iterator(folder)) {
    EXPECT_FALSE(e.path().filename().string().starts_with("pending-")) << e.path();
  }
  EXPECT_EQ(fs::hard_link_count(project), 1u);
  const auto lines = takeLogLines();
  EXPECT_TRUE(logged(lines, format("Outline history: storing %d version(s) kept at the last exit.", kept)));
}

}  // namespace
}  // namespace lw
