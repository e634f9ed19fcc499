/*
 * Turns the measurement tables of current modes and of reception into CSV text, one finished line
 * per row, and hands header and lines to writeCsvLines for saving. Both writers check the list
 * lengths before they index anything, then append fields strictly in header order. Values that
 * belong to the whole table or to one mode are repeated on each row they apply to, so a row can be
 * read by itself.
 */
#include "files/mode_csv.hpp"

#include <stdexcept>
#include <string>

#include "files/csv_lines.hpp"

namespace pelk {
namespace {

// The names are tied to the fields by position alone: 29 columns, in the order of the calls in
// writeCurrentModesCsv. A column must be added or moved in both places.
constexpr const char* kCurrentModesHeader =
    "receiver_mode,driven_mode,frequency_GHz,phasor_convention,testing_current_A,"
    "receiver_length_m,driven_length_m,receiver_radius_m,driven_radius_m,Z_real_ohm,Z_imag_ohm,"
    "settled,settling_relative,reciprocity_relative,rx_x_m,rx_y_m,rx_z_m,rx_axis_x,rx_axis_y,"
    "rx_axis_z,tx_x_m,tx_y_m,tx_z_m,tx_axis_x,tx_axis_y,tx_axis_z,unexplained_ac_relative,"
    "receiver_profile,driven_profile";

// 30 columns, matched by position to the calls in writeReceiveCsv, including the five load columns
// that may be blank.
constexpr const char* kReceiveHeader =
    "mode,frequency_GHz,length_m,voltage_real_V,voltage_imag_V,settled,relative_drift,"
    "phasor_convention,phase_origin_x_m,phase_origin_y_m,phase_origin_z_m,kx_per_m,ky_per_m,"
    "kz_per_m,incident_Ex_real,incident_Ex_imag,incident_Ey_real,incident_Ey_imag,"
    "incident_Ez_real,incident_Ez_imag,loaded,current_real_A,current_imag_A,"
    "load_resistance_ohm,load_reactance_ohm,load_power_W,unexplained_ac_relative,source_profile,"
    "incident_wave_count,incident_waves";

constexpr const char* kConvention = "exp(+i omega t)";

const char* profileName(bool finiteGap) { return finiteGap ? "finite_gap" : "gaussian"; }

// Fills six columns, position before axis, for the rx_ group and then for the tx_ group.
void place(CsvLine& l, const ModeSourceRow& s) {
  for (double x : s.positionM) l.number(x);
  for (double x : s.axis) l.number(x);
}

// One wave as frequency|k re|k im ...|E re|E im ...|ramp periods.
std::string waveRecord(const VolumeIllumination& w) {
  // Built with CsvLine so that the numbers are formatted as in the other columns. A wave gives 14
  // numbers: frequency, six for the wavevector, six for the polarization and the ramp.
  CsvLine parts;
  parts.number(w.frequency);
  for (const auto* vector : {&w.wavevector, &w.polarization})
    for (const std::complex<double>& v : *vector) {
      parts.number(v.real());
      parts.number(v.imag());
    }
  parts.number(w.rampCycles);
  std::string record = parts.text;
  // Commas become bars so that they cannot be taken for column separators; writeReceiveCsv joins
  // several waves with semicolons.
  for (char& c : record)
    if (c == ',') c = '|';
  return record;
}

}  // namespace

void writeCurrentModesCsv(const std::filesystem::path& path, const CurrentModeTable& t) {
  const size_t n = t.lengthsM.size();
  // Every list is indexed without a check below, so lengths are settled here. An empty table, n =
  // 0, passes and yields no data rows.
  if (t.sources.size() != n || t.impedance.size() != n * n || t.settled.size() != n ||
      t.settling.size() != n || t.unexplained.size() != n)
    throw std::invalid_argument("Current-mode table needs one entry per mode");
  std::vector<std::string> lines;
  lines.reserve(n * n);
  // The driven mode varies fastest. For two modes the rows are 1-1, 1-2, 2-1, 2-2, numbered from 1
  // although the indices start at 0.
  for (size_t r = 0; r < n; ++r)
    for (size_t d = 0; d < n; ++d) {
      CsvLine l;
      l.count(r + 1);
      l.count(d + 1);
      l.number(t.frequencyGHz);
      l.field(kConvention);
      l.number(t.testingCurrentA);
      l.number(t.lengthsM[r]);
      l.number(t.lengthsM[d]);
      l.number(t.sources[r].radiusM);
      l.number(t.sources[d].radiusM);
      // Row-major lookup with the receiver as row: for n = 3, r = 1, d = 2 this is entry 5.
      l.number(t.impedance[r * n + d].real());
      l.number(t.impedance[r * n + d].imag());
      // Settling describes the run of the driven mode, hence index d; the same values recur for
      // each receiver. Reciprocity is one number for the whole table.
      l.flag(t.settled[d]);
      l.number(t.settling[d]);
      l.number(t.reciprocity);
      place(l, t.sources[r]);
      place(l, t.sources[d]);
      l.number(t.unexplained[d]);
      l.field(profileName(t.sources[r].finiteGap));
      l.field(profileName(t.sources[d].finiteGap));
      lines.push_back(std::move(l.text));
    }
  writeCsvLines(path, kCurrentModesHeader, lines, "Could not save source coupling CSV");
}

void writeReceiveCsv(const std::filesystem::path& path, const ReceiveTable& t) {
  const size_t n = t.lengthsM.size();
  // Refusing an empty wave list here is what makes waves.front() valid below.
  if (t.voltages.size() != n || t.finiteGap.size() != n || t.waves.empty() ||
      (t.loads && t.loads->currents.size() != n))
    throw std::invalid_argument("Receiving table needs one entry per mode and a wave");
  const VolumeIllumination& first = t.waves.front();
  // One quoted field holds all waves. It is the same for each mode, so it is built once before the
  // loop.
  std::string waves = "\"";
  for (size_t w = 0; w < t.waves.size(); ++w) {
    if (w > 0) waves += ';';
    waves += waveRecord(t.waves[w]);
  }
  waves += '"';
  std::vector<std::string> lines;
  lines.reserve(n);
  for (size_t m = 0; m < n; ++m) {
    CsvLine l;
    l.count(m + 1);
    l.number(t.frequencyGHz);
    l.number(t.lengthsM[m]);
    l.number(t.voltages[m].real());
    l.number(t.voltages[m].imag());
    l.flag(t.settled);
    l.number(t.drift);
    l.field(kConvention);
    for (double x : t.phaseOrigin) l.number(x);
    // These three columns carry the real part of the first wave's wavevector; imaginary parts and
    // further waves appear in the incident_waves field.
    for (const std::complex<double>& k : first.wavevector) l.number(k.real());
    for (const std::complex<double>& e : first.polarization) {
      l.number(e.real());
      l.number(e.imag());
    }
    l.flag(t.loads.has_value());
    if (t.loads) {
      const std::complex<double> current = t.loads->currents[m];
      l.number(current.real());
      l.number(current.imag());
      l.number(t.loads->resistanceOhm);
      l.number(t.loads->reactanceOhm);
      // Mean power for a peak-amplitude phasor, with std::norm giving the squared magnitude. A
      // current of 0.003 + 0.004i A into 50 ohm gives 0.5 * 50 * 0.000025 = 0.000625 W.
      l.number(0.5 * t.loads->resistanceOhm * std::norm(current));
    } else {
      // Blanks for current, load and power keep the later columns under their headings when no
      // load was solved.
      for (int k = 0; k < 5; ++k) l.field("");
    }
    l.number(t.unexplained);
    l.field(profileName(t.finiteGap[m]));
    l.count(t.waves.size());
    l.field(waves);
    lines.push_back(std::move(l.text));
  }
  writeCsvLines(path, kReceiveHeader, lines, "Could not save receiving response CSV.");
}

}  // namespace pelk
