/*
 * Small current-mode and receiving tables are written as CSV into a temporary folder, read back as
 * CRLF lines and compared as text. Two builders supply tables whose numbers are easy to trace to
 * their columns, and a small splitter picks single fields out of a line. Because whole lines are
 * compared literally, column order, number formatting and empty fields are all fixed here. Failed
 * saves are checked by their message and by what is left on disk.
 */
#include "files/mode_csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv_text.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using Complex = std::complex<double>;

std::vector<std::string> linesOf(const fs::path& path) {
  return test::crlfLines(test::fileBytes(path));
}

// Commas inside quotes do not split, and the quote characters stay in the field. The last field
// has no comma after it and is added after the loop, so an empty line gives one empty field.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

// Three modes: a Gaussian, a finite gap along y and a Gaussian, all at 2.4 GHz in single precision.
CurrentModeTable threeModes() {
  CurrentModeTable t;
  // The float nearest 2.4 is written as 2.40000009537 once widened to double, and the expected
  // line shows those digits.
  t.frequencyGHz = double(2.4f);
  t.testingCurrentA = 0.001;
  t.reciprocity = 0.0025;
  t.lengthsM = {0.02, 0.06, 0.02};
  t.sources = {{{1.0, 2.0, double(0.1f)}, {0, 0, 1}, double(0.01f), false},
               {{1.5, 2.0, 1.2}, {0, 1, 0}, double(0.01f), true},
               {{2.0, 2.0, 1.2}, {0, 0, 1}, double(0.01f), false}};
  // Entries run receiver by receiver, k = 3 * receiver + driven counted from zero. Receiver 1 with
  // driven mode 2 is k = 1, which gives the 11 and -2 of its line.
  for (int k = 0; k < 9; ++k) t.impedance.push_back({10.0 + k, -2.0 * k});
  // Only the second mode is unsettled, and it has the largest settling and unexplained values. Its
  // 0, 0.05 and 0.002 can therefore be recognised in the line for receiver 1 and driven mode 2.
  t.settled = {true, false, true};
  t.settling = {0.001, 0.05, 0.002};
  t.unexplained = {1e-4, 2e-3, 3e-4};
  return t;
}

TEST(ModeCsv, TheCurrentModeTableHasOneLinePerReceiverAndDrivenPair) {
  test::TempFolder folder;
  const fs::path path = folder.path / "volume-current-modes.csv";
  writeCurrentModesCsv(path, threeModes());
  const std::vector<std::string> lines = linesOf(path);
  ASSERT_EQ(lines.size(), 1u + 9u);
  EXPECT_EQ(lines[0],
            "receiver_mode,driven_mode,frequency_GHz,phasor_convention,testing_current_A,"
            "receiver_length_m,driven_length_m,receiver_radius_m,driven_radius_m,Z_real_ohm,"
            "Z_imag_ohm,settled,settling_relative,reciprocity_relative,rx_x_m,rx_y_m,rx_z_m,"
            "rx_axis_x,rx_axis_y,rx_axis_z,tx_x_m,tx_y_m,tx_z_m,tx_axis_x,tx_axis_y,tx_axis_z,"
            "unexplained_ac_relative,receiver_profile,driven_profile");
  // Receiver 1 by driven 2: Z[0][1], the second mode's settling and the gap profile.
  EXPECT_EQ(lines[2],
            "1,2,2.40000009537,exp(+i omega t),0.001,0.02,0.06,0.00999999977648,0.00999999977648,"
            "11,-2,0,0.05,0.0025,1,2,0.10000000149,0,0,1,1.5,2,1.2,0,1,0,0.002,gaussian,"
            "finite_gap");
  // The receiver runs in the outer loop.
  EXPECT_EQ(fieldsOf(lines[4])[0], "2");
  EXPECT_EQ(fieldsOf(lines[4])[1], "1");
  EXPECT_EQ(fieldsOf(lines[9])[9], "18");
}

TEST(ModeCsv, AFailedSaveSaysSoAndLeavesNoFile) {
  test::TempFolder folder;
  // The parent folder does not exist, so the file cannot be opened. The check further down also
  // requires that the writer has not created the folder.
  const fs::path missing = folder.path / "missing" / "modes.csv";
  EXPECT_EQ(messageOf([&] { writeCurrentModesCsv(missing, threeModes()); }),
            "Could not save source coupling CSV");
  // One entry in each list keeps the lengths consistent, so the missing folder is the reason for
  // the failure.
  ReceiveTable t;
  t.lengthsM = {0.01};
  t.voltages = {Complex(1.0, 0.0)};
  t.finiteGap = {false};
  t.waves.resize(1);
  EXPECT_EQ(messageOf([&] { writeReceiveCsv(missing, t); }),
            "Could not save receiving response CSV.");
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  CurrentModeTable uneven = threeModes();
  // Two flags now stand beside three lengths. The table is refused as an invalid argument even
  // though this folder can be written to.
  uneven.settled.pop_back();
  EXPECT_THROW(writeCurrentModesCsv(folder.path / "uneven.csv", uneven), std::invalid_argument);
}

ReceiveTable twoModesTwoWaves() {
  ReceiveTable t;
  t.frequencyGHz = 2.4;
  t.settled = true;
  t.drift = 2e-4;
  t.unexplained = 5e-5;
  t.phaseOrigin = {3.0, 4.0, 0.5};
  t.lengthsM = {0.02, 0.06};
  t.voltages = {{0.001, -0.002}, {0.003, 0.0}};
  t.finiteGap = {false, true};
  VolumeIllumination first;
  first.frequency = 2.4;
  // The imaginary -0.5 of kz shows only in the packed list of waves, as the sixth wavevector
  // number; the kx, ky and kz columns hold real parts.
  first.wavevector = {Complex(50.0, 0.0), Complex(0.0, 0.0), Complex(0.0, -0.5)};
  first.polarization = {Complex(0.0, 0.0), Complex(0.0, 0.0), Complex(1.0, 0.25)};
  VolumeIllumination second = first;
  second.wavevector = {Complex(0.0, 0.0), Complex(50.0, 0.0), Complex(0.0, 0.0)};
  second.polarization = {Complex(0.5, 0.0), Complex(0.0, 0.0), Complex(0.0, 0.0)};
  t.waves = {first, second};
  return t;
}

TEST(ModeCsv, TheReceivingTableHasOneLinePerModeWithEveryWave) {
  test::TempFolder folder;
  const fs::path path = folder.path / "volume-receive.csv";
  ReceiveTable t = twoModesTwoWaves();
  writeReceiveCsv(path, t);
  std::vector<std::string> lines = linesOf(path);
  // A header and one line for each of the two modes: a second wave lengthens the last column and
  // adds no line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            "mode,frequency_GHz,length_m,voltage_real_V,voltage_imag_V,settled,relative_drift,"
            "phasor_convention,phase_origin_x_m,phase_origin_y_m,phase_origin_z_m,kx_per_m,"
            "ky_per_m,kz_per_m,incident_Ex_real,incident_Ex_imag,incident_Ey_real,"
            "incident_Ey_imag,incident_Ez_real,incident_Ez_imag,loaded,current_real_A,"
            "current_imag_A,load_resistance_ohm,load_reactance_ohm,load_power_W,"
            "unexplained_ac_relative,source_profile,incident_wave_count,incident_waves");
  // Each wave packs 14 numbers joined by bars: the frequency, six for the complex wavevector, six
  // for the polarization and a last one that is 0 here. A semicolon parts the waves.
  const std::string waves =
      "\"2.4|50|0|0|0|0|-0.5|0|0|0|0|1|0.25|0;2.4|0|0|50|0|0|0|0.5|0|0|0|0|0|0\"";
  // Without loads the load columns stay empty.
  EXPECT_EQ(lines[1],
            "1,2.4,0.02,0.001,-0.002,1,0.0002,exp(+i omega t),3,4,0.5,50,0,0,0,0,0,0,1,0.25,0,,,,,"
            ",5e-05,gaussian,2," + waves);
  EXPECT_EQ(fieldsOf(lines[2])[27], "finite_gap");

  // The current of mode 2 is 2e-3 - 1e-3i, so |I|^2 = 5e-6 and the power in 50 ohm is 0.5 x 5e-6 x
  // 50 = 0.000125 W. The reactance adds nothing to it.
  t.loads = ReceiveLoads{{Complex(0.0, 0.0), Complex(2e-3, -1e-3)}, 50.0, -10.0};
  // Writes to the same path again; three lines afterwards show that the old table was replaced and
  // not appended to.
  writeReceiveCsv(path, t);
  lines = linesOf(path);
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::string> loaded = fieldsOf(lines[2]);
  ASSERT_EQ(loaded.size(), 30u);
  // The fields from index 20 to 25: the loaded flag, the current's two parts, resistance,
  // reactance and power.
  const std::vector<std::string> expected = {"1", "0.002", "-0.001", "50", "-10", "0.000125"};
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(loaded[20 + k], expected[k]) << k;
}

}  // namespace
}  // namespace pelk
