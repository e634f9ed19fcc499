#pragma once

namespace pelk {

// The playback time of the pulse view at clock time t (ns) for a pulse of d ns: looped, the
// remainder of t by d; otherwise t held at d. A clock or duration that is not finite, a duration
// of 0 or less, gives 0; a negative clock counts as 0.
float pulseTime(float t, float d, bool loop);

}  // namespace pelk
