/*
 * Opens a video with FFmpeg, takes the codec and picture size from the chosen stream's parameters,
 * then reads through the packets to count those of that stream. The container and the packet have
 * owners that free them on return and on a throw alike.
 */
#include "platform/video_facts.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <stdexcept>

namespace pelk {
namespace {

struct ContainerCloser {
  void operator()(AVFormatContext* container) const { avformat_close_input(&container); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

[[noreturn]] void unreadable(const std::filesystem::path& path, const char* why) {
  throw std::runtime_error("Cannot read the video " + path.string() + ": " + why);
}

}  // namespace

VideoFacts readVideoFacts(const std::filesystem::path& path) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0)
    unreadable(path, "it is missing or not a video file");
  // Ownership starts only after a successful open, since avformat_open_input frees the context
  // itself when it fails.
  const std::unique_ptr<AVFormatContext, ContainerCloser> container(opened);
  if (avformat_find_stream_info(opened, nullptr) < 0) unreadable(path, "its streams are unreadable");
  const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) unreadable(path, "it holds no video stream");

  const AVCodecParameters& parameters = *opened->streams[index]->codecpar;
  VideoFacts facts;
  facts.codec = avcodec_get_name(parameters.codec_id);
  facts.width = parameters.width;
  facts.height = parameters.height;
  const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!packet) unreadable(path, "out of memory");
  while (av_read_frame(opened, packet.get()) >= 0) {
    if (packet->stream_index == index) ++facts.frames;
    // Each packet read holds a reference to its data, so it is dropped before the next read,
    // whichever stream it came from.
    av_packet_unref(packet.get());
  }
  return facts;
}

}  // namespace pelk
