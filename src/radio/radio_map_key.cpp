/*
 * Hashes a project and its map settings into five separate lanes and spells those out as a text
 * key. The feed helpers push values byte by byte into one lane, and one section function per lane
 * decides which members go in and in what order. That order is part of the key: moving, adding or
 * dropping a feed changes the keys it produces. Shared patterns and regions enter by object
 * identity, through serials from a mutex-guarded registry that lives as long as the process, so
 * keys that involve them can't be compared between runs.
 */
#include "radio/radio_map_key.hpp"

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "model/fnv_hash.hpp"
#include "profiling/profile_counters.hpp"

namespace pelk {
namespace {

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ull;

void feedByte(RadioMapLane& lane, uint8_t b) {
  lane.fnv = fnv1aStep(lane.fnv, b);
  // Each step depends on the state left by the previous byte, so the same bytes in another order
  // lead to another state. The sums wrap, which is defined for unsigned types.
  lane.mix ^= b + kGolden + (lane.mix << 6) + (lane.mix >> 2);
}

void feedBytes(RadioMapLane& lane, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) feedByte(lane, bytes[i]);
}

// Values go in as their little-endian in-memory bytes (the only byte order we build for).
template <typename T>
void feedRaw(RadioMapLane& lane, T value) {
  // Copying the bytes hashes the exact bit pattern: 0.0f and -0.0f compare equal but feed
  // different bytes.
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  feedBytes(lane, bytes, sizeof(T));
}

void feed(RadioMapLane& lane, float v) { feedRaw(lane, v); }
void feed(RadioMapLane& lane, int32_t v) { feedRaw(lane, v); }
void feed(RadioMapLane& lane, bool v) { feedByte(lane, v ? 1 : 0); }
// Counts and serials have their own names because a uint64_t passed to feed would be ambiguous
// between the float, int32_t and bool overloads. The cast fixes the width at eight bytes whatever
// the size of std::size_t.
void feedCount(RadioMapLane& lane, std::size_t n) { feedRaw(lane, static_cast<uint64_t>(n)); }
void feedSerial(RadioMapLane& lane, uint64_t serial) { feedRaw(lane, serial); }
// The length goes in first so that neighbouring strings can't run together: "ab" then "c" feeds
// different bytes from "a" then "bc". Pass a string_view or std::string, since a bare char pointer
// would pick the bool overload.
void feed(RadioMapLane& lane, std::string_view text) {
  feedCount(lane, text.size());
  feedBytes(lane, text.data(), text.size());
}
void feed(RadioMapLane& lane, PlanPoint p) {
  feed(lane, p.x);
  feed(lane, p.y);
}

void feedPort(RadioMapLane& lane, const ImpedancePort& port) {
  feed(lane, port.enabled);
  feed(lane, port.antennaResistance);
  feed(lane, port.antennaReactance);
  feed(lane, port.radioResistance);
  feed(lane, port.radioReactance);
}

void feedGeometry(RadioMapLane& lane, const Project& p) {
  // The count ahead of each list marks where it ends, so an item can't pass for the start of the
  // next list.
  feedCount(lane, p.walls.size());
  for (const Wall& w : p.walls) {
    feed(lane, std::string_view(w.id));
    feed(lane, w.a);
    feed(lane, w.b);
    feed(lane, w.thickness);
    feed(lane, w.height);
  }
  feedCount(lane, p.openings.size());
  for (const Opening& o : p.openings) {
    feed(lane, std::string_view(o.id));
    feed(lane, std::string_view(o.wall));
    feed(lane, o.center);
    feed(lane, o.width);
    feed(lane, o.bottom);
    feed(lane, o.height);
    feed(lane, o.open);
  }
  feedCount(lane, p.furniture.size());
  for (const FurnitureObject& f : p.furniture) {
    feed(lane, std::string_view(f.id));
    feed(lane, f.pos);
    feed(lane, f.size);
    feed(lane, f.height);
    feed(lane, f.yaw);
    feed(lane, f.elevation);
  }
  feed(lane, p.surfaceMin);
  feed(lane, p.surfaceMax);
  feed(lane, p.surfaceHeight);
  // Emitter places go into this lane as well as the emitter lane. Moving an emitter therefore
  // changes both, while changing its power changes only the emitter lane.
  for (int32_t i = 0; i < p.emitterCount(); ++i) {
    const Source& s = p.emitter(i);
    feed(lane, s.pos);
    feed(lane, s.height);
  }
}

void feedMaterials(RadioMapLane& lane, const Project& p) {
  feedCount(lane, p.walls.size());
  for (const Wall& w : p.walls) {
    feed(lane, w.material);
    feed(lane, w.continuousAssembly);
    feed(lane, w.assemblyPriority);
    feed(lane, w.rfOpaqueScreen);
    feedCount(lane, w.layers.size());
    for (const WallLayer& l : w.layers) {
      feed(lane, l.thickness);
      feed(lane, l.epsilon);
      feed(lane, l.sigma);
      feed(lane, std::string_view(l.reference));
      feed(lane, l.debyeDelta);
      feed(lane, l.debyeTauNs);
      feed(lane, l.epsilonX);
      feed(lane, l.epsilonY);
      feed(lane, l.tensorAngle);
    }
  }
  // The number of openings is not fed here; the geometry lane holds it.
  for (const Opening& o : p.openings) feed(lane, o.window);
  feedCount(lane, p.furniture.size());
  for (const FurnitureObject& f : p.furniture) {
    feed(lane, f.epsilon);
    feed(lane, f.sigma);
    feed(lane, f.fieldEnabled);
    feed(lane, f.perfectConductor);
  }
  feed(lane, p.floorMaterial);
  feed(lane, p.ceilingMaterial);
}

void feedEmitters(RadioMapLane& lane, const Project& p) {
  feed(lane, p.hasEmitter);
  feed(lane, p.activeEmitter);
  // Only whether all emitters are shown counts, so the other views feed the same value and differ
  // only through activeEmitter.
  feed(lane, p.emitterView == EmitterView::all);
  feed(lane, p.reflections);
  feed(lane, p.horizontalSurfaces);
  feed(lane, p.polarizedAntennas);
  feed(lane, p.coherentPaths);
  feed(lane, p.rfClutter);
  const int32_t count = p.emitterCount();
  feed(lane, count);
  for (int32_t i = 0; i < count; ++i) {
    const Source& s = p.emitter(i);
    feed(lane, std::string_view(s.id));
    feed(lane, s.pos);
    feed(lane, s.height);
    feed(lane, s.power);
    feed(lane, s.frequency);
    feed(lane, s.enabled);
    feed(lane, s.antennaAzimuth);
    feed(lane, s.antennaElevation);
    feed(lane, s.halfWaveDipole);
    feed(lane, s.radiationEfficiency);
    feed(lane, s.feedLossDb);
    feedPort(lane, s.port);
    // The pattern and region count as objects, not by content: an equal pattern held in a second
    // object gets another serial and so another key. No pattern feeds 0.
    feedSerial(lane, patternIdentitySerial(s.radiationPattern));
    feedSerial(lane, regionIdentitySerial(s.localRegion));
  }
}

void feedReceiver(RadioMapLane& lane, const Project& p) {
  feed(lane, p.hasReceiver);
  const Receiver& r = p.currentReceiver;
  feed(lane, r.azimuth);
  feed(lane, r.elevation);
  feed(lane, r.halfWaveDipole);
  feed(lane, r.efficiency);
  feed(lane, r.lossDb);
  feedPort(lane, r.port);
}

void feedSettings(RadioMapLane& lane, const RadioMapSettings& s) {
  feed(lane, s.quality);
  feed(lane, s.adaptive);
  feed(lane, s.verticalSamples);
  feed(lane, s.focusRegion);
  // The corners count only while the region is on, so editing them with the region off keeps the
  // key. The flag fed just before tells the two cases apart.
  if (s.focusRegion) {
    feed(lane, s.focusLow);
    feed(lane, s.focusHigh);
  }
}

// Entries of dead objects are dropped only when a new object arrives, so a lookup of a known
// object never allocates.
template <typename T>
class IdentityRegistry {
 public:
  // Finds the object's entry by address among those still alive, or adds one with the next number.
  // The lock covers search, insertion and the read of the counter, so two threads that bring the
  // same new object get the same serial.
  uint64_t serial(const std::shared_ptr<const T>& object) {
    if (!object) return 0;
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
      // A dead entry never matches, even if a new object now occupies the old address. Comparing
      // addresses alone would hand the newcomer the old serial.
      const std::shared_ptr<const T> alive = e.object.lock();
      if (alive && alive.get() == object.get()) return e.serial;
    }
    std::erase_if(entries_, [](const Entry& e) { return e.object.expired(); });
    // The counter only goes up, so erasing entries frees no number: with serials 1 and 2 given out
    // and object 1 gone, the next object gets 3.
    entries_.push_back({object, ++counter_});
    return counter_;
  }

 private:
  struct Entry {
    // Weak, so that the registry doesn't keep patterns or regions alive.
    std::weak_ptr<const T> object;
    uint64_t serial = 0;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  uint64_t counter_ = 0;
};

template <typename T>
IdentityRegistry<T>& registryOf() {
  // One registry per type, created on first use; C++ makes that initialisation thread-safe.
  // Patterns and regions count separately, so both can have a serial 1.
  static IdentityRegistry<T> registry;
  return registry;
}

}  // namespace

uint64_t patternIdentitySerial(const std::shared_ptr<const AntennaPattern>& pattern) {
  return registryOf<AntennaPattern>().serial(pattern);
}

uint64_t regionIdentitySerial(const std::shared_ptr<const HybridRegion>& region) {
  return registryOf<HybridRegion>().serial(region);
}

RadioMapFingerprint radioMapFingerprint(const Project& project, const RadioMapSettings& settings) {
  ProfileScope scope(kProfileMapKey);
  // The braces still apply the member initialisers of RadioMapLane, so each lane starts from its
  // seeds and not from zero.
  RadioMapFingerprint lanes{};
  feedGeometry(lanes[0], project);
  feedMaterials(lanes[1], project);
  feedEmitters(lanes[2], project);
  feedReceiver(lanes[3], project);
  feedSettings(lanes[4], settings);
  return lanes;
}

void radioMapKey(const RadioMapFingerprint& fingerprint, std::string& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Replaces the old text but keeps the capacity, which is what lets a reused string go without
  // allocating.
  key.assign("radio2|");
  for (const RadioMapLane& lane : fingerprint) {
    for (uint64_t word : {lane.fnv, lane.mix}) {
      // Goes from the top four bits down and keeps leading zeros: 0x1f becomes fourteen zeros and
      // then "1f". The fixed width keeps the key at 7 + 5 * 2 * 16 = 167 characters.
      for (int shift = 60; shift >= 0; shift -= 4) key.push_back(kHex[(word >> shift) & 0xf]);
    }
  }
}

std::string radioMapKey(const RadioMapFingerprint& fingerprint) {
  std::string key;
  key.reserve(kRadioMapKeyLength);
  radioMapKey(fingerprint, key);
  return key;
}

std::string projectRadioMapKey(const Project& project, const RadioMapSettings& settings) {
  return radioMapKey(radioMapFingerprint(project, settings));
}

void projectRadioMapKey(const Project& project, const RadioMapSettings& settings,
                        std::string& key) {
  radioMapKey(radioMapFingerprint(project, settings), key);
}

}  // namespace pelk
