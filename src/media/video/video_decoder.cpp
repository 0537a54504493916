#include "media/video/video_decoder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/format.h"
#include "base/task.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace lw {

namespace {

constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = 7680 * 4320;  // 8K UHD

bool sizeOk(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && static_cast<std::int64_t>(w) * h <= kMaxPixels;
}
constexpr int kIoBuffer = 64 * 1024;
constexpr std::int64_t kDefaultFrameNs = 40'000'000;

std::string avErr(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

// The libraries' own messages would reach standard error; the errors they return are reported instead.
void quietLibav() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

// A frame in memory of its own: the libraries' buffers never leave the decoder thread, so the threads
// that read frames share nothing with the decoder's internals.
struct OwnedFrame final : DecodedVideoFrame {
  std::vector<std::uint8_t> buf;
};

}  // namespace

struct VideoPlayer::Impl {
  explicit Impl(Clock& c) : clock(c) {}
  ~Impl() { release(); }

  Clock& clock;

  // Decoding state: set up by open, then touched only by the decoder thread until it has ended.
  std::FILE* file = nullptr;
  std::int64_t fileSize = -1;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frm = nullptr;
  SwsContext* sws = nullptr;
  int stream = -1;
  AVRational tb{1, 1};
  std::int64_t startTs = 0;
  std::int64_t frameNs = kDefaultFrameNs;
  std::int64_t containerNs = 0;
  double fps = 0;
  bool draining = false;
  std::int64_t prevPtsNs = -1;
  std::uint64_t nextId = 1;
  std::atomic<bool> stopFlag{false};
  std::thread thread;
  bool closed = false;

  // Shared with the decoder thread, under mu.
  mutable std::mutex mu;
  std::condition_variable cv;
  std::deque<DecodedVideoFramePtr> queue;
  DecodedVideoFramePtr cur;
  bool stop = false;
  bool dead = false;  // the decoder thread has returned
  bool seekReq = false;
  bool ended = false;  // the decoder has delivered every frame of this pass
  std::string failure;  // why this pass ended early
  std::uint64_t gen = 0;
  bool looping = false;
  bool playing = false;
  Clock::TimePoint playStart{};

  static int readIo(void* op, std::uint8_t* buf, int size) {
    auto* im = static_cast<Impl*>(op);
    if (im->stopFlag.load()) return AVERROR_EXIT;
    const std::size_t n = std::fread(buf, 1, static_cast<std::size_t>(size), im->file);
    if (n == 0) return std::ferror(im->file) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(n);
  }
  static std::int64_t seekIo(void* op, std::int64_t off, int whence) {
    auto* im = static_cast<Impl*>(op);
    if (whence & AVSEEK_SIZE) return im->fileSize;
    whence &= ~AVSEEK_FORCE;
    if (std::fseek(im->file, static_cast<long>(off), whence) != 0) return AVERROR(EIO);
    return std::ftell(im->file);
  }
  static int interrupted(void* op) { return static_cast<Impl*>(op)->stopFlag.load() ? 1 : 0; }

  Status openFile(const std::string& path);
  Status startThread();
  void run();
  Status seekStart();
  // One decoded frame; none with ended set at the end of the stream.
  DecodedVideoFramePtr decodeOne(bool* ended);
  DecodedVideoFramePtr keep(AVFrame* f);
  Status rewindLocked(std::unique_lock<std::mutex>& lk);
  void advanceLocked(std::unique_lock<std::mutex>& lk, std::int64_t target);
  void shutdown();
  void release();
};

Status VideoPlayer::Impl::openFile(const std::string& path) {
  quietLibav();
  // Only regular files: opening a pipe or a device could block or never end.
  std::error_code ec;
  const auto kind = std::filesystem::status(path, ec);
  if (ec) return fail(format("open %s: %s", path, ec.message()));
  if (!std::filesystem::is_regular_file(kind)) return fail(format("open %s: not a regular file", path));
  file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(format("open %s: %s", path, std::error_code(errno, std::generic_category()).message()));
  if (std::fseek(file, 0, SEEK_END) == 0) fileSize = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);

  auto* buf = static_cast<std::uint8_t*>(av_malloc(kIoBuffer));
  if (!buf) return fail("video: out of memory");
  io = avio_alloc_context(buf, kIoBuffer, 0, this, &Impl::readIo, nullptr, &Impl::seekIo);
  if (!io) {
    av_free(buf);
    return fail("video: out of memory");
  }
  fmt = avformat_alloc_context();
  if (!fmt) return fail("video: out of memory");
  fmt->pb = io;
  fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  fmt->interrupt_callback = {&Impl::interrupted, this};
  const bool webm = lowerExtension(path) == ".webm";
  const AVInputFormat* in = av_find_input_format(webm ? "matroska" : "mp4");
  if (int r = avformat_open_input(&fmt, "", in, nullptr); r < 0) {
    // fmt was freed by the failed open
    return fail(format("read video %s: %s", path, avErr(r)));
  }
  if (int r = avformat_find_stream_info(fmt, nullptr); r < 0) return fail(format("read video %s: %s", path, avErr(r)));
  stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return fail(format("read video %s: no video stream", path));
  for (unsigned i = 0; i < fmt->nb_streams; ++i)
    if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
  AVStream* st = fmt->streams[stream];
  const AVCodecID want = webm ? AV_CODEC_ID_VP8 : AV_CODEC_ID_H264;
  if (st->codecpar->codec_id != want)
    return fail(format("read video %s: the video is %s, not %s", path, avcodec_get_name(st->codecpar->codec_id),
                       webm ? "VP8" : "H.264"));
  if (!sizeOk(st->codecpar->width, st->codecpar->height))
    return fail(format("read video %s: unsupported picture size %dx%d", path, st->codecpar->width,
                       st->codecpar->height));
  tb = st->time_base;
  if (tb.num <= 0 || tb.den <= 0) tb = AVRational{1, 90000};
  startTs = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    fps = av_q2d(rate);
    const std::int64_t ns = av_rescale_q(1, AVRational{rate.den, rate.num}, AVRational{1, 1'000'000'000});
    if (ns > 0 && ns <= 10'000'000'000) frameNs = ns;
  }
  if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) containerNs = av_rescale(fmt->duration, 1'000'000'000, AV_TIME_BASE);

  const AVCodec* codec = avcodec_find_decoder(want);
  if (!codec) return fail(format("read video %s: no %s decoder", path, webm ? "VP8" : "H.264"));
  dec = avcodec_alloc_context3(codec);
  if (!dec) return fail("video: out of memory");
  if (int r = avcodec_parameters_to_context(dec, st->codecpar); r < 0) return fail(format("read video %s: %s", path, avErr(r)));
  dec->thread_count = 1;  // the decoder thread is the only one that touches the libraries
  if (int r = avcodec_open2(dec, codec, nullptr); r < 0) return fail(format("read video %s: %s", path, avErr(r)));
  pkt = av_packet_alloc();
  frm = av_frame_alloc();
  if (!pkt || !frm) return fail("video: out of memory");
  return {};
}

Status VideoPlayer::Impl::startThread() {
  thread = std::thread([this] {
    runGuarded("video decoder", [this] { run(); });
    std::lock_guard lk(mu);
    dead = true;
    if (!stop) {  // the loop only returns on stop; anything else was a failure
      ended = true;
      if (failure.empty()) failure = "video decoder stopped";
    }
    cv.notify_all();
  });
  std::unique_lock lk(mu);
  cv.wait(lk, [&] { return !queue.empty() || ended; });
  if (queue.empty()) return fail(failure.empty() ? "no video frame could be decoded" : failure);
  cur = queue.front();
  queue.pop_front();
  cv.notify_all();
  return {};
}

void VideoPlayer::Impl::run() {
  bool needSeek = false;
  for (;;) {
    std::uint64_t myGen;
    {
      std::unique_lock lk(mu);
      cv.wait(lk, [&] {
        return stop || seekReq || (!ended && queue.size() < static_cast<std::size_t>(kVideoQueueFrames));
      });
      if (stop) return;
      if (seekReq) {
        seekReq = false;
        needSeek = true;
      }
      myGen = gen;
    }
    if (needSeek) {
      needSeek = false;
      if (auto s = seekStart(); !s) {
        std::lock_guard lk(mu);
        if (gen == myGen) {
          ended = true;
          failure = s.error().message();
        }
        cv.notify_all();
        continue;
      }
    }
    bool atEnd = false;
    DecodedVideoFramePtr f = decodeOne(&atEnd);
    std::lock_guard lk(mu);
    if (gen != myGen) continue;  // a rewind was asked meanwhile; this frame belongs to the old pass
    if (f) queue.push_back(std::move(f));
    if (atEnd) ended = true;
    cv.notify_all();
  }
}

Status VideoPlayer::Impl::seekStart() {
  int r = av_seek_frame(fmt, stream, startTs, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = avformat_seek_file(fmt, stream, INT64_MIN, startTs, startTs, 0);
  if (r < 0) return fail(format("rewind video: %s", avErr(r)));
  avcodec_flush_buffers(dec);
  draining = false;
  prevPtsNs = -1;
  return {};
}

DecodedVideoFramePtr VideoPlayer::Impl::decodeOne(bool* atEnd) {
  while (!stopFlag.load()) {
    const int r = avcodec_receive_frame(dec, frm);
    if (r == 0) {
      if (auto f = keep(frm)) return f;
      continue;  // an unusable frame is skipped
    }
    if (r != AVERROR(EAGAIN) || draining) {
      *atEnd = true;  // the end of the stream, or a decoder that gave up
      return nullptr;
    }
    const int rd = av_read_frame(fmt, pkt);
    if (rd < 0) {  // end of file or unreadable rest: take the frames still inside the decoder
      draining = true;
      avcodec_send_packet(dec, nullptr);
      continue;
    }
    if (pkt->stream_index == stream) avcodec_send_packet(dec, pkt);  // a damaged packet is skipped
    av_packet_unref(pkt);
  }
  return nullptr;
}

DecodedVideoFramePtr VideoPlayer::Impl::keep(AVFrame* in) {
  const int w = in->width, h = in->height;
  const std::int64_t ts = in->best_effort_timestamp;
  if (!sizeOk(w, h)) {
    av_frame_unref(in);
    return nullptr;
  }
  auto out = std::make_shared<OwnedFrame>();
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  out->buf.resize(static_cast<std::size_t>(w) * h + 2 * static_cast<std::size_t>(cw) * ch);
  std::uint8_t* dst[4] = {out->buf.data(), out->buf.data() + static_cast<std::size_t>(w) * h,
                          out->buf.data() + static_cast<std::size_t>(w) * h + static_cast<std::size_t>(cw) * ch,
                          nullptr};
  const int dstStride[4] = {w, cw, cw, 0};
  bool ok = true;
  if (in->format == AV_PIX_FMT_YUV420P || in->format == AV_PIX_FMT_YUVJ420P) {
    const int pw[3] = {w, cw, cw}, ph[3] = {h, ch, ch};
    for (int p = 0; p < 3; ++p)
      for (int r = 0; r < ph[p]; ++r)
        std::copy_n(in->data[p] + static_cast<std::ptrdiff_t>(r) * in->linesize[p], pw[p],
                    dst[p] + static_cast<std::ptrdiff_t>(r) * dstStride[p]);
  } else {  // other layouts and depths: brought to 8-bit 4:2:0
    sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(in->format), w, h, AV_PIX_FMT_YUV420P,
                               SWS_POINT, nullptr, nullptr, nullptr);
    ok = sws && sws_scale(sws, in->data, in->linesize, 0, h, dst, dstStride) == h;
  }
  av_frame_unref(in);
  if (!ok) return nullptr;
  std::int64_t ns = ts == AV_NOPTS_VALUE ? -1 : av_rescale_q(ts - startTs, tb, AVRational{1, 1'000'000'000});
  // Times only move forward: a missing or backward stamp follows the previous frame.
  if (ns < 0 && prevPtsNs < 0) ns = 0;
  if (prevPtsNs >= 0 && ns <= prevPtsNs) ns = prevPtsNs + frameNs;
  prevPtsNs = ns;
  out->id = nextId++;
  out->ptsNs = ns;
  out->durationNs = frameNs;
  out->planes = YCbCrView{w, h, dst[0], dst[1], dst[2], w, cw, ChromaSubsampling::k420};
  return out;
}

Status VideoPlayer::Impl::rewindLocked(std::unique_lock<std::mutex>& lk) {
  if (stop || dead) return fail("rewind video: the player is closed");
  ++gen;
  seekReq = true;
  queue.clear();
  ended = false;
  failure.clear();
  cv.notify_all();
  cv.wait(lk, [&] { return stop || dead || !queue.empty() || ended; });
  if (stop) return fail("rewind video: the player is closed");
  if (queue.empty()) return fail(failure.empty() ? "rewind video: no frame after the start" : failure);
  cur = queue.front();
  queue.pop_front();
  cv.notify_all();
  return {};
}

void VideoPlayer::Impl::advanceLocked(std::unique_lock<std::mutex>& lk, std::int64_t target) {
  bool took = false;
  while (!queue.empty() && queue.front()->ptsNs <= target) {
    cur = queue.front();
    queue.pop_front();
    took = true;
  }
  if (took) cv.notify_all();
  // Past the last frame's time with nothing more to come: start again from the top.
  if (looping && queue.empty() && ended && failure.empty() && !stop && cur &&
      target >= cur->ptsNs + cur->durationNs) {
    if (rewindLocked(lk)) playStart = clock.now();
  }
}

void VideoPlayer::Impl::shutdown() {
  {
    std::lock_guard lk(mu);
    stop = true;
  }
  stopFlag.store(true);
  cv.notify_all();
  if (thread.joinable()) thread.join();
}

void VideoPlayer::Impl::release() {
  shutdown();
  sws_freeContext(sws);
  sws = nullptr;
  av_frame_free(&frm);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  if (fmt) avformat_close_input(&fmt);
  if (io) {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  if (file) {
    std::fclose(file);
    file = nullptr;
  }
}

Result<std::unique_ptr<VideoPlayer>> VideoPlayer::open(const std::string& path, Clock& clock) {
  auto im = std::make_unique<Impl>(clock);
  if (auto s = im->openFile(path); !s) return fail(s.error());
  if (auto s = im->startThread(); !s) return fail(errorf("read video %s: %w", path, s.error()));
  return std::unique_ptr<VideoPlayer>(new VideoPlayer(std::move(im)));
}

VideoPlayer::VideoPlayer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoPlayer::~VideoPlayer() { close(); }

std::int64_t VideoPlayer::durationNs() const { return impl_->containerNs; }
double VideoPlayer::frameRate() const { return impl_->fps; }

void VideoPlayer::setLooping(bool on) {
  std::lock_guard lk(impl_->mu);
  impl_->looping = on;
}

void VideoPlayer::play() {
  std::lock_guard lk(impl_->mu);
  impl_->playing = true;
  impl_->playStart = impl_->clock.now();
}

void VideoPlayer::advanceToClock() {
  std::unique_lock lk(impl_->mu);
  if (!impl_->playing) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(impl_->clock.now() - impl_->playStart);
  impl_->advanceLocked(lk, elapsed.count());
}

void VideoPlayer::advanceTo(std::int64_t posNs) {
  std::unique_lock lk(impl_->mu);
  impl_->advanceLocked(lk, posNs);
}

Status VideoPlayer::rewind() {
  std::unique_lock lk(impl_->mu);
  return impl_->rewindLocked(lk);
}

DecodedVideoFramePtr VideoPlayer::current() const {
  std::lock_guard lk(impl_->mu);
  return impl_->cur;
}

void VideoPlayer::close() {
  if (!impl_ || impl_->closed) return;
  impl_->closed = true;
  impl_->shutdown();
}

}  // namespace lw
