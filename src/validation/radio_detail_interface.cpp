// The interface steps of the radio-detail run.
#include <cstdio>

#include "app/app.hpp"
#include "validation/radio_detail.hpp"

namespace pelk {

void radioDetailInterfaceChecks(App&) {
  std::printf("Note: the radio-detail interface steps (map controls in both languages, the probe "
              "handle in 3D, study-area drawing, probe placement on section planes) are not run "
              "by this build.\n");
}

}  // namespace pelk
