#pragma once

namespace pelk {

struct DocumentState;
struct LocalVolumeState;

// Throws when a saved coupled region no longer describes the same plan, or, with the flag, when the
// coupled study's transmitter is gone or its radio settings changed.
void validateExchangeRegions(const LocalVolumeState& localVolume, const DocumentState& document,
                             bool requireTransmitter);

}  // namespace pelk
