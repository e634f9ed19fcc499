#pragma once
#include <filesystem>

namespace pelk {

struct App;

// The animation export. Refuses while another activity would interfere, freezes the job and starts
// the exporter; throws the refusal's sentence and then changes nothing that the next start reads.
void beginExport(App& app, const std::filesystem::path& destination);

}  // namespace pelk
