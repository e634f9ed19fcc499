/*
 * Feeds the values that define a grid's material, in one fixed order and byte layout, through a
 * buffer into SHA-256. volumeMaterialSignature validates the grid, then streams the general
 * settings, the dispersion settings, the cells, the tensor lists and the local terms. Two visitors
 * handle the dispersion records in separate passes, one for counts and times, one for tensor
 * lists. Changing the order, width or selection of what is streamed changes the digests of
 * unchanged grids.
 */
#include "volume/material_signature.hpp"

#include <bit>
#include <memory>
#include <stdexcept>

#include "platform/crypto.hpp"

namespace pelk {
namespace {

// Hashed ahead of everything else, so a new value here changes the signature of every grid.
constexpr uint32_t kSignatureFormat = 1;
// The three low bits, one per axis. A grid flagged as periodic hashes like one whose periodicAxes
// is 7, whatever its own periodicAxes holds.
constexpr uint32_t kAllAxes = 7;
constexpr size_t kBufferBytes = 65536;

// The signature's byte stream: little-endian values gathered in one fixed buffer that is handed
// to the hash whenever it fills.
class SignatureStream {
 public:
  SignatureStream() : buffer_(std::make_unique<uint8_t[]>(kBufferBytes)) {
    // hash_ is declared first and so is already constructed here; its failed member tells which
    // step went wrong.
    switch (hash_.failed) {
      case Sha256Step::open:
        throw std::runtime_error("Material signature unavailable");
      case Sha256Step::size:
        throw std::runtime_error("Material signature size unavailable");
      case Sha256Step::create:
        throw std::runtime_error("Material signature creation failed");
      default:
        break;
    }
  }

  void u8(uint8_t v) {
    room(1);
    buffer_[used_++] = v;
  }
  void u32(uint32_t v) { little(v, 4); }
  void i32(int32_t v) { little(uint32_t(v), 4); }
  void u64(uint64_t v) { little(v, 8); }
  // Floats enter as bit patterns, so 0.0 and -0.0 give different signatures although they compare
  // equal.
  void f32(float v) { little(std::bit_cast<uint32_t>(v), 4); }
  void f64(double v) { little(std::bit_cast<uint64_t>(v), 8); }
  void triple(const std::array<float, 3>& v) {
    for (float x : v) f32(x);
  }
  void tensor(const CellTensor& t) {
    for (auto c : kTensorComponents) f64(t.*c);
  }
  void tensors(const std::vector<CellTensor>& list) {
    // The length goes first to keep neighbouring lists apart. Without it, lists of one and two
    // tensors would hash like lists of two and one.
    u64(list.size());
    for (const CellTensor& t : list) tensor(t);
  }

  std::array<uint8_t, 32> finish() {
    // Hands over the bytes still waiting in the buffer, which would otherwise be missing from the
    // digest.
    flush();
    Sha256Digest digest{};
    if (!hash_.finish(digest)) throw std::runtime_error("Material signature finalization failed");
    return digest;
  }

 private:
  void little(uint64_t v, size_t bytes) {
    room(bytes);
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (size_t b = 0; b < bytes; ++b) buffer_[used_++] = uint8_t(v >> (8 * b));
  }
  void room(size_t bytes) {
    // Makes room before a value is written, so none is split. With 65532 bytes used, an 8-byte
    // value flushes first. Where the stream is cut does not affect the digest.
    if (used_ + bytes > kBufferBytes) flush();
  }
  void flush() {
    if (used_ != 0 && !hash_.update(buffer_.get(), used_))
      throw std::runtime_error("Material signature update failed");
    used_ = 0;
  }

  Sha256Stream hash_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t used_ = 0;
};

// The dispersion records' fields but their tensor lists; of each array, the entries in use.
struct SignedSettings : DispersionFieldVisitor {
  SignatureStream& s;
  const VolumeGrid& grid;
  template <typename R>
  void count(const char*, uint32_t R::*member) {
    s.u32(grid.*member);
  }
  template <typename R, size_t N>
  void floats(const char*, std::array<float, N> R::*member) {
    const R& record = grid;
    // Entries past the active count are left out, so stale values there cannot change the
    // signature.
    for (uint32_t k = 0; k < record.activeEntries(); ++k) s.f32((grid.*member)[k]);
  }
};

// The dispersion records' tensor lists in use.
struct SignedLists : DispersionFieldVisitor {
  SignatureStream& s;
  const VolumeGrid& grid;
  template <typename R, size_t N, typename C>
  void tensorLists(const char*, std::array<std::vector<CellTensor>, N> R::*member, C) {
    const R& record = grid;
    for (uint32_t k = 0; k < record.activeEntries(); ++k) s.tensors((grid.*member)[k]);
  }
};

}  // namespace

std::array<uint8_t, 32> volumeMaterialSignature(const VolumeGrid& grid) {
  // An invalid grid throws before anything is hashed.
  validateVolumeGrid(grid);
  SignatureStream s;
  s.u32(kSignatureFormat);
  for (int32_t n : grid.size) s.i32(n);
  s.triple(grid.spacing);
  s.f32(grid.dt);
  s.u32(grid.periodic ? kAllAxes : grid.periodicAxes);
  s.i32(grid.pmlCells);
  s.u8(grid.cpml ? 1 : 0);
  for (float v :
       {grid.cpmlFrequency, grid.cpmlStrength, grid.cpmlKappa, grid.cpmlShift, grid.adiabatic})
    s.f32(v);
  VolumeGrid::forEachDispersionField(SignedSettings{{}, s, grid});
  s.u64(grid.cells.size());
  for (const VolumeCellMaterial& cell : grid.cells) {
    s.triple(cell.epsilon);
    s.triple(cell.sigma);
    s.u32(cell.conductor);
    // The values are picked through the dispersion records, so strengths of inactive poles in a
    // cell do not count.
    grid.forEachDispersion([&](const auto& record) {
      for (const std::array<float, 3>& values : record.activeCellValues(cell)) s.triple(values);
    });
  }
  s.tensors(grid.tensors);
  s.tensors(grid.conductivity);
  VolumeGrid::forEachDispersionField(SignedLists{{}, s, grid});
  s.u64(grid.local.size());
  for (const LocalRelaxationCell& cell : grid.local) {
    s.u64(cell.index);
    s.u64(cell.poles.size());
    for (const LocalRelaxationPole& pole : cell.poles) {
      s.f64(pole.tauNs);
      s.tensor(pole.susceptibility);
    }
  }
  return s.finish();
}

}  // namespace pelk
