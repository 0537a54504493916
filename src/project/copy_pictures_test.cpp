#include "project/copy_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::logged;
using testing::readFile;
using testing::takeLogLines;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

bool isVideo(const std::string& n) {
  std::string e = fs::path(n).extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".mp4" || e == ".webm" || e == ".mov" || e == ".m4v";
}

TEST(CopyPictures, QualifyingNames) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"PHOTO.JPEG", true}, {"a.png", true}, {"b.Gif", true}, {"c.jpg", true},  {"clip.MP4", true},
               {"notes.txt", false}, {"png", false},  {"a.png.bak", false}, {"x.webp", false}};
  for (const Case& c : cases) EXPECT_EQ(pictureOrVideoName(c.name, isVideo), c.ok) << c.name;
}

TEST(CopyPictures, CopiesOnceThenReportsAlreadyThere) {
  TempDir t;
  const fs::path src = t / "content", dst = t / "data" / "content";
  writeFile(src / "PHOTO.JPEG", "jpeg-bytes");
  writeFile(src / "clip.MP4", "video");
  writeFile(src / "notes.txt", "not a picture");
  writeFile(src / "sub" / "inner.png", "inside a sub-folder");
  fs::create_directories(src / "folder.png");
  fs::create_symlink("/dev/zero", src / "endless.png");  // not a regular file: never read
  writeFile(dst / "clip.MP4", "other");                  // same name, same size: already there

  auto r = copyPicturesInto(src, dst, isVideo);
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(r.already, 1);
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.bytes, 10u);
  EXPECT_EQ(readFile(dst / "PHOTO.JPEG"), "jpeg-bytes");
  EXPECT_EQ(readFile(dst / "clip.MP4"), "other");
  EXPECT_FALSE(fs::exists(dst / "notes.txt"));
  EXPECT_FALSE(fs::exists(dst / "inner.png"));
  EXPECT_FALSE(fs::exists(dst / "endless.png"));
  EXPECT_EQ(sharedContentDir(), dst);
  for (const auto& e : fs::directory_iterator(dst)) EXPECT_NE(e.path().extension(), ".tmp");

  auto again = copyPicturesInto(src, dst, isVideo);
  EXPECT_EQ(again.copied, 0);
  EXPECT_EQ(again.already, 2);

  writeFile(src / "PHOTO.JPEG", "a longer picture");  // a different size is copied over
  auto third = copyPicturesInto(src, dst, isVideo);
  EXPECT_EQ(third.copied, 1);
  EXPECT_EQ(readFile(dst / "PHOTO.JPEG"), "a longer picture");
}

TEST(CopyPictures, AFailedCopyIsReported) {
  TempDir t;
  writeFile(t / "src" / "a.png", "picture");
  writeFile(t / "src" / "b.png", "other");
  fs::create_directories(t / "dst" / "a.png");  // a folder in the way: the copy cannot land
  takeLogLines();
  auto r = copyPicturesInto(t / "src", t / "dst", isVideo);
  EXPECT_EQ(r.copied, 1);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(r.bytes, 5u);
  auto lines = takeLogLines();
  EXPECT_TRUE(logged(lines, "ERROR 1 pictures could not be copied; see the lines above."));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("ERROR could not copy ", 0) == 0 && l.find("a.png") != std::string::npos;
  }));
  for (const auto& e : fs::directory_iterator(t / "dst")) EXPECT_NE(e.path().extension(), ".tmp");
}

TEST(CopyPictures, NothingToCopyLeavesTheSharedFolder) {
  TempDir t;
  setSharedContentDir(t / "before");
  EXPECT_FALSE(copyPicturesInto("", t / "dst", isVideo).ran);
  EXPECT_FALSE(copyPicturesInto(t / "missing", t / "dst", isVideo).ran);
  writeFile(t / "file", "x");
  EXPECT_FALSE(copyPicturesInto(t / "missing", t / "file" / "sub", isVideo).ran);  // cannot make the folder
  EXPECT_EQ(sharedContentDir(), t / "before");
}

}  // namespace
}  // namespace lw
