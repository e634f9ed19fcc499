/*
 * Opens a video file, takes the declared format of its best video stream and decodes that stream
 * to the end. decodeVideo returns the result as a DecodedVideo with the frame count, packet times
 * and first picture, and meanDifference compares planes such as those of that picture. Failure to
 * open the file, find a stream or open a decoder is thrown as std::runtime_error.
 */
#pragma once
// Reads an MP4 file back with FFmpeg's demuxer and decoder, for the tests of the video export:
// what a player would find in the file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelk::test {

struct DecodedVideo {
  int frames = 0;
  int width = 0;
  int height = 0;
  AVCodecID codec = AV_CODEC_ID_NONE;
  int profile = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace space = AVCOL_SPC_UNSPECIFIED;
  // There is one entry per packet of the stream, so the size can differ from `frames`, which
  // counts decoded pictures. File order is decoding order, and with reordered frames the times
  // need not rise.
  std::vector<std::int64_t> startTicks;  // presentation times in 100-ns ticks, in file order
  // The first picture as the planes of 4:2:0: width x height luma, then the two chroma planes.
  std::vector<std::uint8_t> firstY, firstU, firstV;
};

inline DecodedVideo decodeVideo(const std::filesystem::path& path) {
  DecodedVideo out;
  AVFormatContext* container = nullptr;
  if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("cannot open " + path.string());
  // Frees everything on each way out, including the throws below. It is set up after the open,
  // because a failed avformat_open_input leaves no context to close. It refers to `container`
  // itself so that closing also clears that pointer.
  struct Closer {
    AVFormatContext*& c;
    AVCodecContext* d = nullptr;
    AVPacket* p = av_packet_alloc();
    AVFrame* f = av_frame_alloc();
    ~Closer() {
      av_frame_free(&f);
      av_packet_free(&p);
      avcodec_free_context(&d);
      avformat_close_input(&c);
    }
  } closer{container};
  if (avformat_find_stream_info(container, nullptr) < 0) throw std::runtime_error("no streams");
  const int index = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) throw std::runtime_error("no video stream");
  const AVStream* stream = container->streams[index];
  const AVCodecParameters* p = stream->codecpar;
  out.codec = p->codec_id;
  out.profile = p->profile;
  out.width = p->width;
  out.height = p->height;
  out.format = AVPixelFormat(p->format);
  out.range = p->color_range;
  out.primaries = p->color_primaries;
  out.transfer = p->color_trc;
  out.space = p->color_space;
  const AVCodec* decoder = avcodec_find_decoder(p->codec_id);
  closer.d = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(closer.d, p);
  if (avcodec_open2(closer.d, decoder, nullptr) < 0) throw std::runtime_error("no decoder");
  // One packet may yield no picture or several, so this reads until the decoder has none ready.
  auto take = [&] {
    while (avcodec_receive_frame(closer.d, closer.f) == 0) {
      const AVFrame& f = *closer.f;
      if (out.frames == 0) {
        // Rows are copied one at a time because linesize may exceed the width through padding.
        // This assumes 8-bit planar 4:2:0: a 1920 x 1080 picture gives chroma planes of 960 x 540.
        for (int y = 0; y < f.height; ++y)
          out.firstY.insert(out.firstY.end(), f.data[0] + y * f.linesize[0],
                            f.data[0] + y * f.linesize[0] + f.width);
        for (int y = 0; y < f.height / 2; ++y) {
          out.firstU.insert(out.firstU.end(), f.data[1] + y * f.linesize[1],
                            f.data[1] + y * f.linesize[1] + f.width / 2);
          out.firstV.insert(out.firstV.end(), f.data[2] + y * f.linesize[2],
                            f.data[2] + y * f.linesize[2] + f.width / 2);
        }
      }
      ++out.frames;
    }
  };
  while (av_read_frame(container, closer.p) >= 0) {
    if (closer.p->stream_index == index) {
      // From the stream's time base to 100-ns ticks: pts 512 at 1/15360 s is 1/30 s, or 333,333
      // ticks.
      out.startTicks.push_back(av_rescale_q(closer.p->pts, stream->time_base, {1, 10'000'000}));
      avcodec_send_packet(closer.d, closer.p);
      take();
    }
    // Packets of other streams are released too; each read hands over a new reference.
    av_packet_unref(closer.p);
  }
  // A null packet tells the decoder that the input has ended, so it gives up the pictures it still
  // holds back. Without it the last frames could be missing from the count.
  avcodec_send_packet(closer.d, nullptr);
  take();
  return out;
}

// The mean absolute difference of two equally long byte planes.
inline double meanDifference(const std::vector<std::uint8_t>& a,
                             const std::vector<std::uint8_t>& b) {
  // Unequal or empty planes give a huge value, so a test for a small difference fails instead of
  // passing on nothing. For {10, 20} and {13, 16} the result is (3 + 4) / 2 = 3.5.
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

}  // namespace pelk::test
