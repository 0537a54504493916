// Opening a video file for painting, through a file as the program does: a WebM name for input that starts
// with the EBML mark, else an MP4 name. A file that opens gives its first frames and closes.
#include <string>

#include "media/video/video_source.h"
#include "testing/fuzz/fuzz_target.h"

LW_FUZZ_TARGET(video_open) {
  const std::string_view in = lw::fuzz::text(data, size);
  const bool webm = in.starts_with("\x1a\x45\xdf\xa3");
  const auto path = lw::fuzz::writeTemp(webm ? "clip.webm" : "clip.mp4", in);
  auto src = lw::openVideo(path.string());
  if (!src) return 0;
  (void)(*src)->frame();
  (void)(*src)->frameAt(200'000'000);
  (*src)->close();
  return 0;
}
