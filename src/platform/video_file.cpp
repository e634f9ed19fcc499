/*
 * Encodes NV12 pictures as H.264 and muxes them into an MP4 file through write and seek callbacks
 * on a descriptor of its own. Creating opens the file, sets up the encoder and writes the header;
 * each frame is then sent and the packets that are ready are written. Finishing drains the
 * encoder, writes the trailer, and flushes and closes the file, after which it can be renamed into
 * place. The steps share one state object, whose recorded errno lets a failure message give the
 * file system's reason instead of FFmpeg's.
 */
#include "platform/video_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/safe_file.hpp"

namespace pelk {

// The I/O context keeps this object's address for its callbacks, so the object must stay where it
// is while io exists. It lives on the heap, so moving a VideoFile does not move it.
struct VideoFileState {
  int fd = -1;
  int ioError = 0;  // errno of the first write or seek the file system refused
  AVFormatContext* container = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // The encoder hands packets back with their start times only.
  std::map<std::int64_t, std::int64_t> durations;
  int32_t width = 0;
  int32_t height = 0;

  ~VideoFileState() { release(); }
  void release();
};

namespace {

constexpr const char* kEncoderName = "libx264";
constexpr const char* kNeeds = "H.264 MP4 export needs FFmpeg's libavcodec with the libx264 encoder.";
constexpr int kIoBufferBytes = 1 << 16;
// Codes up to this are errno values; FFmpeg's own codes are four-character tags, far larger.
constexpr int kLargestErrno = 4095;

// Guards pendingFault, a single slot for an injected error.
std::mutex faultMutex;
std::optional<std::pair<VideoFileOperation, int>> pendingFault;

// Hands out a pending fault once. A fault set for another operation stays pending, and 0 means
// there is none for this one.
int takeFault(VideoFileOperation operation) {
  std::lock_guard lock(faultMutex);
  if (!pendingFault || pendingFault->first != operation) return 0;
  const int error = pendingFault->second;
  pendingFault.reset();
  return error;
}

std::string ffmpegReason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return text;
}

[[noreturn]] void fail(const VideoFileState& state, std::string_view step, int code) {
  int error = state.ioError;
  // An errno wrapped by FFmpeg is unwrapped: AVERROR(ENOMEM) is -12 on Linux, so error becomes 12
  // and strerror words it. A tag code leaves error at 0 and is worded by ffmpegReason.
  if (error == 0 && code < 0 && -code <= kLargestErrno) error = -code;
  throw std::runtime_error(
      videoFailureMessage(step, error, error ? std::strerror(error) : ffmpegReason(code)));
}

// A recorded I/O error fails the step even when the library call itself reported success, as it
// may when the output is buffered.
void check(const VideoFileState& state, std::string_view step, int code) {
  if (code < 0 || state.ioError != 0) fail(state, step, code);
}

[[noreturn]] void failErrno(std::string_view step, int error) {
  throw std::runtime_error(videoFailureMessage(step, error, std::strerror(error)));
}

// The container's write callback. It loops because write may take only part of the bytes, and once
// ioError is set it refuses further writes with that first error.
int writeBytes(void* opaque, std::uint8_t* bytes, int size) {
  auto& state = *static_cast<VideoFileState*>(opaque);
  if (const int fault = takeFault(VideoFileOperation::write)) state.ioError = fault;
  if (state.ioError != 0) return AVERROR(state.ioError);
  int left = size;
  while (left > 0) {
    const ssize_t n = ::write(state.fd, bytes, std::size_t(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      state.ioError = errno;
      return AVERROR(state.ioError);
    }
    bytes += n;
    left -= int(n);
  }
  return size;
}

std::int64_t seekBytes(void* opaque, std::int64_t offset, int whence) {
  auto& state = *static_cast<VideoFileState*>(opaque);
  // FFmpeg asks for the file's size this way, so the position must not move.
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    if (::fstat(state.fd, &info) != 0) return AVERROR(errno);
    return info.st_size;
  }
  // AVSEEK_FORCE is FFmpeg's own flag and means nothing to lseek, so it is masked out.
  const off_t at = ::lseek(state.fd, off_t(offset), whence & ~AVSEEK_FORCE);
  if (at < 0) {
    state.ioError = errno;
    return AVERROR(state.ioError);
  }
  return at;
}

// Hands every packet the encoder has ready to the container; `cancelled`, when given, is asked
// before each one.
bool writePackets(VideoFileState& state, std::string_view step,
                  const std::function<bool()>* cancelled) {
  for (;;) {
    if (cancelled && (*cancelled)()) return false;
    const int received = avcodec_receive_packet(state.encoder, state.packet);
    // EAGAIN means the encoder wants another picture first, and EOF that it is fully drained;
    // neither is a failure.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    check(state, step, received);
    AVPacket& packet = *state.packet;
    // The entry is erased once used, so the map does not grow with the length of the video.
    if (const auto it = state.durations.find(packet.pts); it != state.durations.end()) {
      packet.duration = it->second;
      state.durations.erase(it);
    }
    // Converts the start times and the duration together, so the duration must be set before this.
    // One second is 10,000,000 encoder ticks, and would be 90,000 in a stream with a time base of
    // 1/90000.
    av_packet_rescale_ts(&packet, state.encoder->time_base, state.stream->time_base);
    packet.stream_index = state.stream->index;
    check(state, step, av_interleaved_write_frame(state.container, &packet));
  }
}

void quietLibraries() {
  // The log level is global to the process, so it is set only once.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// Builds the state in the order FFmpeg needs: the container decides an encoder flag, the opened
// encoder fills the stream's parameters, and the header needs both. A throw midway leaves the
// parts made so far in the state, for release to free.
void setUpVideoFile(VideoFileState& s, const VideoFileSettings& settings) {
  constexpr std::string_view create = "Create MP4 writer";
  check(s, create, avformat_alloc_output_context2(&s.container, nullptr, "mp4", nullptr));
  // The buffer must come from av_malloc because the I/O context may free or replace it. Until that
  // context exists, it has to be freed here.
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) fail(s, create, AVERROR(ENOMEM));
  s.io = avio_alloc_context(buffer, kIoBufferBytes, 1, &s, nullptr, writeBytes, seekBytes);
  if (!s.io) {
    av_free(buffer);
    fail(s, create, AVERROR(ENOMEM));
  }
  s.container->pb = s.io;
  s.container->flags |= AVFMT_FLAG_CUSTOM_IO;

  const AVCodec* codec = avcodec_find_encoder_by_name(kEncoderName);
  if (!codec) {
    throw std::runtime_error(
        videoFailureMessage("Find H.264 encoder", 0, "libx264 is not available"));
  }
  s.encoder = avcodec_alloc_context3(codec);
  if (!s.encoder) fail(s, "Configure H.264 encoder", AVERROR(ENOMEM));
  AVCodecContext& e = *s.encoder;
  e.width = settings.width;
  e.height = settings.height;
  e.pix_fmt = AV_PIX_FMT_NV12;
  // Times are counted in units of 100 ns, which the start and duration of each frame must use: at
  // 30 frames per second a picture lasts about 333,333 units.
  e.time_base = AVRational{1, 10'000'000};
  e.framerate = AVRational{settings.framesPerSecond, 1};
  e.sample_aspect_ratio = AVRational{1, 1};
  e.bit_rate = std::int64_t(settings.bitrate);
  // These fields only label the stream. No colours are converted here, so the pictures must
  // already be limited-range BT.709.
  e.color_range = AVCOL_RANGE_MPEG;
  e.color_primaries = AVCOL_PRI_BT709;
  e.color_trc = AVCOL_TRC_BT709;
  e.colorspace = AVCOL_SPC_BT709;
  // The export's one worker thread encodes; the encoder starts none of its own.
  e.thread_count = 1;
  // MP4 keeps the H.264 parameter sets in its header, so the encoder must be told before it is
  // opened.
  if (s.container->oformat->flags & AVFMT_GLOBALHEADER) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(s, "Set H.264 profile", av_opt_set(e.priv_data, "profile", "baseline", 0));
  check(s, "Set H.264 speed", av_opt_set(e.priv_data, "preset", "veryfast", 0));
  check(s, "Configure H.264 encoder", avcodec_open2(s.encoder, codec, nullptr));

  s.stream = avformat_new_stream(s.container, nullptr);
  if (!s.stream) fail(s, "Add video stream", AVERROR(ENOMEM));
  // This is only a request: writing the header may choose another time base, so writePackets reads
  // the stream's value afterwards.
  s.stream->time_base = e.time_base;
  s.stream->avg_frame_rate = e.framerate;
  check(s, "Add video stream", avcodec_parameters_from_context(s.stream->codecpar, s.encoder));
  check(s, "Begin encoding", avformat_write_header(s.container, nullptr));

  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
  if (!s.frame || !s.packet) fail(s, "Allocate video buffer", AVERROR(ENOMEM));
  s.frame->format = AV_PIX_FMT_NV12;
  s.frame->width = settings.width;
  s.frame->height = settings.height;
  // The format and size must be set first, since they decide the allocation. Rows may be padded
  // beyond the picture's width.
  check(s, "Allocate video buffer", av_frame_get_buffer(s.frame, 0));
}

}  // namespace

// Can run more than once, because each handle is cleared after it is freed: finishing calls it,
// and the destructor does again.
void VideoFileState::release() {
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&encoder);
  if (container) {
    container->pb = nullptr;  // ours, freed below
    avformat_free_context(container);
    container = nullptr;
  }
  if (io) {
    // The buffer is taken from the context, as FFmpeg may have replaced the one first allocated.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Defaulted here, where VideoFileState is complete, because unique_ptr needs the full type to
// delete it.
VideoFile::VideoFile() = default;
VideoFile::~VideoFile() = default;
VideoFile::VideoFile(VideoFile&&) noexcept = default;
VideoFile& VideoFile::operator=(VideoFile&&) noexcept = default;

// Puts a cause the user can act on first, when the errno has one: ENOSPC in the step "Finalize
// MP4" gives "Export disk full. Finalize MP4 failed (No space left on device). " and then kNeeds.
std::string videoFailureMessage(std::string_view step, int errorNumber, std::string_view reason) {
  std::string message;
  switch (errorNumber) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
      message = "Export destination unavailable. ";
      break;
    case ENOSPC:
    case EDQUOT:
      message = "Export disk full. ";
      break;
    default:
      break;
  }
  message += step;
  message += " failed (";
  message += reason;
  message += "). ";
  message += kNeeds;
  return message;
}

void injectVideoFileFault(VideoFileOperation operation, int errorNumber) {
  std::lock_guard lock(faultMutex);
  pendingFault = std::make_pair(operation, errorNumber);
}

void clearVideoFileFault() {
  std::lock_guard lock(faultMutex);
  pendingFault.reset();
}

VideoFile createVideoFile(const std::filesystem::path& path, const VideoFileSettings& settings) {
  quietLibraries();
  VideoFile file;
  file.state = std::make_unique<VideoFileState>();
  VideoFileState& s = *file.state;
  s.width = settings.width;
  s.height = settings.height;
  constexpr std::string_view create = "Create MP4 writer";
  if (const int fault = takeFault(VideoFileOperation::create)) failErrno(create, fault);
  // Exclusive: a name someone else holds is never written over. A private start when there are
  // permissions to keep: the new video is never more visible than the file it replaces.
  s.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, settings.mode ? 0600 : 0666);
  if (s.fd < 0) failErrno(create, errno);
  // Unlike the mode given to open, fchmod is not reduced by the creation mask, so the file gets
  // exactly the permissions asked for.
  if (settings.mode && ::fchmod(s.fd, mode_t(*settings.mode)) != 0) {
    // Saved first, because closing and unlinking may change errno.
    const int code = errno;
    s.release();
    ::unlink(path.c_str());
    failErrno(create, code);
  }
  try {
    setUpVideoFile(s, settings);
  } catch (...) {
    // The exclusive open proved that this call created the file, so removing it cannot take away
    // someone else's.
    s.release();
    ::unlink(path.c_str());
    throw;
  }
  return file;
}


void writeVideoFrame(VideoFile& file, std::span<const std::uint8_t> nv12, std::int64_t start,
                     std::int64_t duration) {
  VideoFileState& s = *file.state;
  const std::size_t w = std::size_t(s.width);
  const std::size_t h = std::size_t(s.height);
  // NV12 has one byte of brightness per pixel and half as much colour: 1920 x 1080 needs 2,073,600
  // + 1,036,800 = 3,110,400 bytes.
  if (nv12.size() != w * h * 3 / 2) throw std::runtime_error("Invalid video frame.");
  constexpr std::string_view step = "Encode video frame";
  // The encoder may still hold the previous picture's buffer; in that case the frame gets a new
  // one, so that picture is not overwritten.
  check(s, "Allocate video buffer", av_frame_make_writable(s.frame));
  av_image_copy_plane(s.frame->data[0], s.frame->linesize[0], nv12.data(), int(w), int(w), int(h));
  // The interleaved colour plane follows the w * h brightness bytes and has half as many rows of
  // the same width.
  av_image_copy_plane(s.frame->data[1], s.frame->linesize[1], nv12.data() + w * h, int(w), int(w),
                      int(h / 2));
  s.frame->pts = start;
  // Stored before sending, so the entry is there whenever the packet comes out, perhaps during a
  // later call.
  s.durations[start] = duration;
  check(s, step, avcodec_send_frame(s.encoder, s.frame));
  writePackets(s, step, nullptr);
}

bool finishVideoFile(VideoFile& file, const std::function<bool()>& cancelled) {
  VideoFileState& s = *file.state;
  constexpr std::string_view step = "Finalize MP4";
  // A null frame tells the encoder that no more pictures follow, so it gives up those it still
  // holds.
  check(s, step, avcodec_send_frame(s.encoder, nullptr));
  // On cancellation the handles are freed without a trailer, and the unfinished file stays on disk
  // under its name.
  if (!writePackets(s, step, &cancelled)) {
    s.release();
    return false;
  }
  check(s, step, av_write_trailer(s.container));
  avio_flush(s.io);
  // avio_flush returns nothing, so a failure to write the last buffered bytes is read from the
  // context.
  check(s, step, s.io->error);
  if (const int fault = takeFault(VideoFileOperation::flush)) failErrno("Flush video file", fault);
  if (::fsync(s.fd) != 0) failErrno("Flush video file", errno);
  const int fd = s.fd;
  // Cleared before closing, so release cannot close the same number again, even when close fails
  // and this throws.
  s.fd = -1;
  if (::close(fd) != 0) failErrno("Close video file", errno);
  s.release();
  return true;
}

// Frees the handles without finishing the video, and does nothing for a VideoFile that has no
// state.
void closeVideoFile(VideoFile& file) {
  if (file.state) file.state->release();
}

bool moveVideoIntoPlace(const std::filesystem::path& file,
                        const std::filesystem::path& destination) {
  // Any injected error counts as a refused move, and the rename is not tried.
  if (takeFault(VideoFileOperation::move) != 0) return false;
  return ::rename(file.c_str(), destination.c_str()) == 0;
}

}  // namespace pelk
