// Interface tensors per second on one thread: the modal builders that the volume build calls for
// every cell a boundary between dispersive media cuts.
#include <fmt/format.h>

#include <chrono>
#include <functional>
#include <vector>

#include "bench_timing.hpp"
#include "materials/causal_palette.hpp"
#include "materials/modal_interface.hpp"
#include "materials/tensor_interface.hpp"

namespace {

// Calls per second, the median of five runs of `calls` calls each.
double rate(int calls, const std::function<double(int)>& build, double& checksum) {
  std::vector<double> ms;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) checksum += build(i);
    ms.push_back(pelk::since(start));
  }
  return calls / (pelk::median(ms) * 1e-3);
}

}  // namespace

int main() {
  using namespace pelk;
  // Conduction and eight times: the largest eigenproblem (nine modes, seventeen terms).
  const DebyeSpectrumMedium wideA{5.0, 0.1, {{2.0, 0.003}, {1.0, 0.02}, {4.0, 0.1}, {0.5, 1.5}}};
  const DebyeSpectrumMedium wideB{2.0, 0.01, {{1.0, 0.007}, {3.0, 0.05}, {0.7, 0.4}, {6.0, 3.0}}};
  const DebyeSpectrumMedium wallA{4.0, 0.03, {{3.0, 0.05}}}, wallB{1.0, 0.0, {}};
  const SingleDebyeMedium singleA{4.0, 0.02, 3.0, 0.05}, singleB{2.5, 0.01, 1.5, 0.2};
  auto tensorMedium = [](const DebyeSpectrumMedium& m, double skew) {
    TensorDebyeMedium t{{m.permittivity, m.permittivity * 1.1, m.permittivity, skew, 0.0, 0.0},
                        isotropicTensor(m.conductivity),
                        {}};
    for (const DebyeTerm& d : m.terms) t.terms.push_back({isotropicTensor(d.delta), d.tauNs});
    return t;
  };
  const TensorDebyeMedium tensorA = tensorMedium(wideA, 0.3), tensorB = tensorMedium(wideB, 0.1);
  const std::vector<float> gridTimes{0.003f, 0.02f, 0.1f, 1.5f, 0.007f, 0.05f, 0.4f, 3.0f};
  // Fractions vary from call to call as they do from cell to cell.
  auto fraction = [](int i) { return 0.05 + 0.9 * ((i * 37) % 101) / 100.0; };
  const glm::dvec3 n{0.3, 0.5, 0.81};

  double checksum = 0.0;
  struct Line {
    const char* name;
    int calls;
    std::function<double(int)> build;
  };
  const Line lines[] = {
      {"debyeSpectrumInterface, 9 modes, 17 terms", 20000,
       [&](int i) {
         return debyeSpectrumInterface(wideA, wideB, n, fraction(i)).susceptibility[16].xx;
       }},
      {"debyeSpectrumInterface, 2 modes (wall against air)", 100000,
       [&](int i) {
         return debyeSpectrumInterface(wallA, wallB, n, fraction(i)).susceptibility[1].zz;
       }},
      {"twoTimeDebyeInterface, 3 modes", 100000,
       [&](int i) { return twoTimeDebyeInterface(singleA, singleB, n, fraction(i)).tauNs[4]; }},
      {"tensorDebyeInterface, 9 modes", 5000,
       [&](int i) {
         return tensorDebyeInterface(tensorA, tensorB, n, fraction(i)).susceptibility[16].xy;
       }},
      {"makeCausalPalette of the 9-mode tensor (cached entries)", 20000,
       [&, m = debyeSpectrumInterface(wideA, wideB, n, 0.4)](int) {
         return makeCausalPalette(m, gridTimes).error;
       }},
  };
  for (const Line& line : lines) {
    fmt::print("{}: {:.0f} per second (one thread)\n", line.name,
               rate(line.calls, line.build, checksum));
  }
  fmt::print("(checksum {:.6g})\n", checksum);
}
