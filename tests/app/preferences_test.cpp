/*
 * Checks how the preferences travel between the running program and their JSON file.
 * loadPreferences applies a file and remembers its path in the App, and savePreferences writes to
 * that path, so a test loads before it saves, even when no file exists yet. Some settings live in
 * the App and others in process-wide variables, which the fixture resets around each test. The
 * tests cover the round trip, bad values, size limits, the backup of an unreadable file,
 * permissions, failed saves and the start of the program.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>

#include "app/app.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "platform/safe_file.hpp"
#include "scoped_environment.hpp"
#include "shell/process_entry.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The process-wide settings the preferences hold, back to how the program starts, before and
// after each test.
struct PreferencesTest : ::testing::Test {
  test::TempFolder temp;
  // Declared after the temporary folder because its initializer reads that folder's path. The
  // subfolder is not created here, so tests can also start without it.
  fs::path file = temp.path / "PELK-1.2" / "preferences.json";
  // Captured when the fixture is built, before a test can change it, and put back by the
  // destructor.
  std::int32_t language = interfaceLanguage;

  // The language is not reset here. A test that depends on its starting value sets it, or relies
  // on the load to do so.
  static void resetProcessSettings() {
    currentSkin = Skin::colorAccents;
    coveragePalette = 0;
    rememberedSections.clear();
    appliedSectionKeys.clear();
    accordion = false;
    rememberedSectionsChanged = false;
  }
  PreferencesTest() { resetProcessSettings(); }
  ~PreferencesTest() override {
    resetProcessSettings();
    interfaceLanguage = language;
  }

  // A file stream does not create missing folders, so they are made first. The stream is a
  // temporary and closes at the end of its statement, so the text is written before a load reads
  // it.
  void writeFile(const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  std::string readFile() const { return readFileBytes(file, 1u << 26); }
};

// The width is a parameter because it decides whether a layout is accepted: 500 is kept, 200 makes
// the load drop the layout.
json validLayout(double width = 500.0) {
  return {{"ini", "[Window][A]\nPos=1,2\n"}, {"width", width},     {"accordion", false},
          {"view", 1},                      {"windows", json::object()}, {"sections", json::object()}};
}

TEST_F(PreferencesTest, EverySettingSurvivesASaveAndALoad) {
  // The seed holds a member the program does not know, which must survive the save, and a language
  // that differs from the one saved later.
  writeFile(R"({"futureSetting": {"kept": [1, 2]}, "language": "fr"})");
  {
    // This App is gone before the second one loads, so its values can come back only through the
    // file.
    App app;
    // The load comes before the assignments because it sets the path for the save and would
    // overwrite values assigned earlier.
    loadPreferences(app, file);
    interfaceLanguage = 1;
    currentSkin = Skin::nordic;
    app.sceneView.moveObjectsMode = true;
    app.preferences.textScale = 0.85f;
    coveragePalette = 2;
    app.preferences.smoothZoomSensitivity = 2.5f;
    app.mainWindow.sidebarWidth = 512.0f;
    accordion = true;
    app.preferences.layoutText = "[Window][Help]\nPos=10,20\nSize=300,200\n";
    rememberedSections = {{"11:22", true}, {"33:44", false}};
    app.help.helpWindowOpen = true;
    app.tracing.tracingLayer.windowOpen = true;
    app.mainWindow.historyWindowOpen = true;
    *app.preferences.workspaceLayouts = {{"Evening", validLayout()}};
    ASSERT_TRUE(savePreferences(app));
  }
  const std::string text = readFile();
  // Sorted keys, two spaces a level, no line break at the end; floats as the doubles of the
  // single-precision settings; a member the program does not know stays.
  EXPECT_TRUE(text.starts_with("{\n  \"accordion\": true,\n  \"coveragePalette\": 2,\n")) << text;
  EXPECT_NE(text.find("\"textScale\": 0.8500000238418579"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
  const json written = json::parse(text);
  EXPECT_EQ(written["futureSetting"], json::parse(R"({"kept": [1, 2]})"));
  EXPECT_EQ(written["language"], "en");
  EXPECT_EQ(written["skin"], "nordic");
  EXPECT_EQ(written["sceneInteractionMode"], "move");
  // Closed windows are written too, as false, so the count is that of all saved windows and
  // changes whenever one is added or removed.
  EXPECT_EQ(written["openWindows"].size(), 22u);
  EXPECT_EQ(written["openWindows"]["tracing"], true);
  EXPECT_EQ(written["openWindows"]["samples"], false);

  // The process-wide settings still hold the values just saved. Without this reset, and the
  // language set back to 0, a load that applied nothing to them would pass.
  resetProcessSettings();
  interfaceLanguage = 0;
  App app;
  loadPreferences(app, file);
  EXPECT_EQ(interfaceLanguage, 1);
  EXPECT_EQ(currentSkin, Skin::nordic);
  EXPECT_TRUE(app.sceneView.moveObjectsMode);
  // Exact equality is right here: a float widens to a double without loss, and the number in the
  // file reads back as that same double.
  EXPECT_EQ(app.preferences.textScale, 0.85f);
  EXPECT_TRUE(app.preferences.textScaleChanged);
  EXPECT_EQ(coveragePalette, 2);
  EXPECT_EQ(app.preferences.smoothZoomSensitivity, 2.5f);
  EXPECT_EQ(app.mainWindow.sidebarWidth, 512.0f);
  EXPECT_TRUE(accordion);
  EXPECT_EQ(app.preferences.layoutText, "[Window][Help]\nPos=10,20\nSize=300,200\n");
  EXPECT_EQ(rememberedSections, (std::unordered_map<std::string, bool>{{"11:22", true},
                                                                        {"33:44", false}}));
  EXPECT_TRUE(app.help.helpWindowOpen);
  EXPECT_TRUE(app.tracing.tracingLayer.windowOpen);
  EXPECT_TRUE(app.mainWindow.historyWindowOpen);
  EXPECT_FALSE(app.sampleLibrary.samplesOpen);
  EXPECT_EQ(*app.preferences.workspaceLayouts, json({{"Evening", validLayout()}}));
}

TEST_F(PreferencesTest, ValuesOutOfRangeOrOfTheWrongTypeFollowTheirRules) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const App&)> check;
  };
  // One byte over the limit discards the whole text instead of cutting it; exactly at the limit it
  // is kept in full.
  const std::string longLayout(kMaxLayoutTextBytes + 1, 'x');
  const std::string fullLayout(kMaxLayoutTextBytes, 'x');
  // A number out of range is clamped, while a value of the wrong type, or one that does not fit a
  // float, gives the default. For the zoom sensitivity 9 and 3.4e38 become 3, but 1e300 becomes 1.
  // The palette must be written as an integer, so 1.0 counts as the wrong type and gives 0. The
  // largest unsigned 64-bit value must clamp to 2; narrowed to a signed integer first, it would
  // turn into -1 and end at 0.
  const Case cases[] = {
      {"text scale above", R"({"textScale": 5})",
       [](const App& a) { EXPECT_EQ(a.preferences.textScale, 1.4f); }},
      {"text scale below", R"({"textScale": 0.5})",
       [](const App& a) { EXPECT_EQ(a.preferences.textScale, 0.85f); }},
      {"text scale text", R"({"textScale": "big"})",
       [](const App& a) { EXPECT_EQ(a.preferences.textScale, 1.0f); }},
      {"zoom sensitivity 0", R"({"smoothZoomSensitivity": 0})",
       [](const App& a) { EXPECT_EQ(a.preferences.smoothZoomSensitivity, 0.25f); }},
      {"zoom sensitivity above", R"({"smoothZoomSensitivity": 9})",
       [](const App& a) { EXPECT_EQ(a.preferences.smoothZoomSensitivity, 3.0f); }},
      {"zoom sensitivity beyond float range", R"({"smoothZoomSensitivity": 1e300})",
       [](const App& a) { EXPECT_EQ(a.preferences.smoothZoomSensitivity, 1.0f); }},
      {"zoom sensitivity below float range", R"({"smoothZoomSensitivity": -1e300})",
       [](const App& a) { EXPECT_EQ(a.preferences.smoothZoomSensitivity, 1.0f); }},
      {"zoom sensitivity overflowing", R"({"smoothZoomSensitivity": 1e400})",
       [](const App& a) { EXPECT_EQ(a.preferences.smoothZoomSensitivity, 1.0f); }},
      {"zoom sensitivity at float range", R"({"smoothZoomSensitivity": 3.4e38})",
       [](const App& a) { EXPECT_EQ(a.preferences.smoothZoomSensitivity, 3.0f); }},
      {"palette written with a point", R"({"coveragePalette": 1.0})",
       [](const App&) { EXPECT_EQ(coveragePalette, 0); }},
      {"palette with an exponent", R"({"coveragePalette": 1e0})",
       [](const App&) { EXPECT_EQ(coveragePalette, 0); }},
      {"palette above", R"({"coveragePalette": 7})",
       [](const App&) { EXPECT_EQ(coveragePalette, 2); }},
      {"palette far above", R"({"coveragePalette": 18446744073709551615})",
       [](const App&) { EXPECT_EQ(coveragePalette, 2); }},
      {"palette below", R"({"coveragePalette": -3})",
       [](const App&) { EXPECT_EQ(coveragePalette, 0); }},
      {"palette", R"({"coveragePalette": 1})", [](const App&) { EXPECT_EQ(coveragePalette, 1); }},
      {"sidebar below", R"({"sidebarWidth": 100})",
       [](const App& a) { EXPECT_EQ(a.mainWindow.sidebarWidth, 250.0f); }},
      {"sidebar above", R"({"sidebarWidth": 1e6})",
       [](const App& a) { EXPECT_EQ(a.mainWindow.sidebarWidth, 4000.0f); }},
      {"sidebar text", R"({"sidebarWidth": "wide"})",
       [](const App& a) { EXPECT_EQ(a.mainWindow.sidebarWidth, kDefaultSidebarWidth); }},
      {"language in capitals", R"({"language": "EN"})",
       [](const App&) { EXPECT_EQ(interfaceLanguage, 0); }},
      {"language", R"({"language": "en"})", [](const App&) { EXPECT_EQ(interfaceLanguage, 1); }},
      {"language number", R"({"language": 1})",
       [](const App&) { EXPECT_EQ(interfaceLanguage, 0); }},
      {"skin in capitals", R"({"skin": "Nordic"})",
       [](const App&) { EXPECT_EQ(currentSkin, Skin::colorAccents); }},
      {"skin", R"({"skin": "sand"})", [](const App&) { EXPECT_EQ(currentSkin, Skin::sand); }},
      {"move mode", R"({"sceneInteractionMode": "move"})",
       [](const App& a) { EXPECT_TRUE(a.sceneView.moveObjectsMode); }},
      {"other mode", R"({"sceneInteractionMode": "Move"})",
       [](const App& a) { EXPECT_FALSE(a.sceneView.moveObjectsMode); }},
      {"accordion number", R"({"accordion": 1})", [](const App&) { EXPECT_FALSE(accordion); }},
      {"accordion", R"({"accordion": true})", [](const App&) { EXPECT_TRUE(accordion); }},
      {"window layout too long", R"({"windowLayout": ")" + longLayout + R"("})",
       [](const App& a) { EXPECT_TRUE(a.preferences.layoutText.empty()); }},
      {"window layout at the limit", R"({"windowLayout": ")" + fullLayout + R"("})",
       [&](const App& a) { EXPECT_EQ(a.preferences.layoutText, fullLayout); }},
      {"open windows", R"({"openWindows": {"help": true, "samples": 1, "nonsense": true}})",
       [](const App& a) {
         EXPECT_TRUE(a.help.helpWindowOpen);
         // The number 1 does not count as true, and the unknown window name beside it is ignored.
         EXPECT_FALSE(a.sampleLibrary.samplesOpen);
       }},
      {"sections of the wrong type", R"({"sections": [true]})",
       [](const App&) { EXPECT_TRUE(rememberedSections.empty()); }},
      {"section values", R"({"sections": {"1:2": true, "3:4": "open"}})",
       [](const App&) { EXPECT_EQ(rememberedSections.size(), 1u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps one case's skin, palette, accordion and sections out of the next. The language is not
    // covered: after the case that sets it to 1, the load itself must bring it back to 0.
    resetProcessSettings();
    writeFile(c.text);
    App app;
    loadPreferences(app, file);
    c.check(app);
  }
}

TEST_F(PreferencesTest, SectionsAndLayoutsAreReadInKeyOrderUpToTheirLimits) {
  json sections = json::object();
  // Zero padding makes the text order of the keys equal to their numeric order, so the place where
  // the limit cuts can be predicted.
  for (int i = 0; i < 5000; ++i) sections[fmt::format("k{:05}", i)] = true;
  sections[std::string(79, 'a')] = true;   // 79 bytes: kept, and first in key order
  sections[std::string(80, 'b')] = false;  // 80 bytes: skipped
  json layouts = json::object();
  for (int i = 0; i < 10; ++i) layouts[fmt::format("layout {}", i)] = validLayout();
  // Sorts before the other lowercase names, so if it were accepted it would take the first of
  // their places. A narrow layout is dropped, whereas a narrow sidebarWidth of its own is raised
  // to the minimum.
  layouts["a narrow one"] = validLayout(200.0);
  // The layout itself is valid, so only the name of 96 bytes can be the reason it is missing from
  // the result.
  layouts[std::string(96, 'L')] = validLayout();
  writeFile(json{{"sections", sections}, {"workspaceLayouts", layouts}}.dump());
  App app;
  loadPreferences(app, file);

  ASSERT_EQ(rememberedSections.size(), kMaxRememberedSections);
  EXPECT_TRUE(rememberedSections.count(std::string(79, 'a')));
  // The key of 79 bytes takes one place and k00000 to k04094 take 4095, which makes 4096. The
  // skipped key of 80 bytes sorts before them too, and must not use up a place.
  EXPECT_TRUE(rememberedSections.count("k04094"));
  EXPECT_FALSE(rememberedSections.count("k04095"));
  EXPECT_FALSE(rememberedSections.count(std::string(80, 'b')));
  std::vector<std::string> names;
  for (const auto& [name, layout] : app.preferences.workspaceLayouts->items()) names.push_back(name);
  // Ten good layouts were offered and eight remain, the first in key order.
  EXPECT_EQ(names, (std::vector<std::string>{"layout 0", "layout 1", "layout 2", "layout 3",
                                             "layout 4", "layout 5", "layout 6", "layout 7"}));
}

TEST_F(PreferencesTest, UnreadableFilesGiveTheDefaultsAndNeverFail) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no file
    bool scaleApplied;                // the load reached the text scale
  };
  const Case cases[] = {
      {"no file", std::nullopt, false},
      {"damaged", R"({"language": "en", )", false},
      {"comment", "// mine\n{\"language\": \"en\"}", false},
      {"text after the value", R"({"language": "en"} {})", false},
      {"not an object", "[1, 2]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Removes the previous case's file, so that the case without text really finds none.
    fs::remove(file, ignored);
    if (c.text) writeFile(*c.text);
    // These starting values differ from the defaults, so the checks below show that the load
    // resets them even when it cannot read the file.
    interfaceLanguage = 1;
    currentSkin = Skin::sand;
    App app;
    app.preferences.textScale = 1.2f;
    app.preferences.layoutText = "kept?";
    loadPreferences(app, file);
    // The path is remembered even when reading fails; without it the next save would have nowhere
    // to write.
    EXPECT_EQ(app.preferences.preferencesPath, file);
    EXPECT_EQ(interfaceLanguage, 0);
    EXPECT_EQ(currentSkin, Skin::colorAccents);
    EXPECT_TRUE(app.preferences.layoutText.empty());
    EXPECT_EQ(app.preferences.textScaleChanged, c.scaleApplied);
    // A file that is missing or does not parse leaves the scale at 1.2. The array does parse, so
    // the load gets as far as the scale, finds no value and applies the default of 1.
    EXPECT_EQ(app.preferences.textScale, c.scaleApplied ? 1.0f : 1.2f);
  }
  // The next save replaces what it could not read by an object.
  App app;
  // The file on disk is still the array of the last case.
  loadPreferences(app, file);
  ASSERT_TRUE(savePreferences(app));
  EXPECT_TRUE(json::parse(readFile()).is_object());
}

TEST_F(PreferencesTest, AnUnreadableFileIsKeptAsideOnceBeforeANewOneIsWritten) {
  // Each case carries a layout that would be valid in a readable file, standing for work the user
  // would lose if the file were simply overwritten.
  const std::string layouts = R"("workspaceLayouts": {"Evening": )" + validLayout().dump() + "}";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"number beyond double range", "{\"textScale\": 1e400, " + layouts + "}"},
      {"one byte of bad UTF-8", "{\"windowLayout\": \"\xff\", " + layouts + "}"},
      {"not an object", "[" + layouts.substr(layouts.find(':') + 2) + "]"},
  };
  const fs::path backup = file.string() + ".bak";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Without this the backup of the previous case would still be there, and the check could not
    // tell whether this load made its own.
    fs::remove(backup, ignored);
    writeFile(c.text);
    App app;
    loadPreferences(app, file);
    EXPECT_TRUE(app.preferences.workspaceLayouts->empty());
    // Compared before any save, so it is the load that makes the copy, and byte for byte, since
    // the text may be invalid UTF-8.
    EXPECT_EQ(readFileBytes(backup, 1u << 20), c.text);
    EXPECT_EQ(app.mainWindow.status, kPreferencesKeptAside);
    // Said once: the save writes a new file, and the backup stays as it was.
    app.mainWindow.status = "Later.";
    ASSERT_TRUE(savePreferences(app));
    EXPECT_TRUE(json::parse(readFile()).is_object());
    // By the second save the file is readable again. A copy taken at each save would now replace
    // the user's original with the new file.
    ASSERT_TRUE(savePreferences(app));
    EXPECT_EQ(app.mainWindow.status, "Later.");
    EXPECT_EQ(readFileBytes(backup, 1u << 20), c.text);
    App next;
    loadPreferences(next, file);
    // The rewritten file loads normally, so the message does not come back at the next start.
    EXPECT_EQ(next.mainWindow.status, "Ready");
  }
}

TEST_F(PreferencesTest, ANewFileAndItsFoldersArePrivateToTheUser) {
  // With this mask ordinary creation gives files 0644 and folders 0755, so the modes expected
  // below come about only if the save asks for them.
  const mode_t oldMask = umask(022);
  // Two folder levels are missing, and both must be created private, not just the innermost.
  file = temp.path / "config" / "PELK-1.2" / "preferences.json";
  App app;
  loadPreferences(app, file);
  ASSERT_TRUE(savePreferences(app));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(temp.path / "config").permissions(), fs::perms(0700));
  // Permissions the user gave an existing file stay.
  fs::permissions(file, fs::perms(0640));
  ASSERT_TRUE(savePreferences(app));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
  umask(oldMask);
}

TEST_F(PreferencesTest, AFailedSaveReportsFalseAndNoPathWritesNothing) {
  App app;
  loadPreferences(app, file);
  ASSERT_TRUE(savePreferences(app));
  // Taken from a good save, to show at the end that none of the later saves touched this file.
  const std::string before = readFile();

  App blocked;
  // The parent of this path is an ordinary file, so the folder for the preferences cannot be
  // created.
  loadPreferences(blocked, temp.write("a file", "x") / "preferences.json");  // no folder there
  EXPECT_FALSE(savePreferences(blocked));
  fs::create_directories(temp.path / "folder" / "preferences.json");
  // Loading again moves the same App to a second path, where a folder occupies the name of the
  // file.
  loadPreferences(blocked, temp.path / "folder" / "preferences.json");  // a folder in its place
  EXPECT_FALSE(savePreferences(blocked));

  App none;
  clearPreferencesPath(none.preferences);
  // Having no path is not a failure: the save returns true and writes nothing.
  EXPECT_TRUE(savePreferences(none));
  EXPECT_EQ(readFile(), before);
}

// In normal mode the start reads the preferences from the user's settings folder (language and
// skin come back) and opens the recovery folder in the user's state folder, private to the user.
TEST_F(PreferencesTest, TheStartReadsTheUsersSettingsAndOpensTheRecoveryFolder) {
  // Both variables point into the temporary folder, so the start finds the test's files instead of
  // the settings of the user running it.
  test::ScopedEnvironment config("XDG_CONFIG_HOME", (temp.path / "config").string());
  test::ScopedEnvironment state("XDG_STATE_HOME", (temp.path / "state").string());
  file = temp.path / "config" / "PELK-1.2" / "preferences.json";
  writeFile(R"({"language": "en", "skin": "aubergine"})");
  App app;
  openPerUserFiles(app);
  EXPECT_EQ(app.preferences.preferencesPath, file);
  EXPECT_EQ(interfaceLanguage, 1);
  EXPECT_EQ(currentSkin, Skin::aubergine);
  ASSERT_TRUE(app.recovery.recoveryStore);
  EXPECT_EQ(app.recovery.recoveryStore->folder, temp.path / "state" / "PELK-1.2" / "Recovery");
  // owner_all is 0700: the owner has full access, the group and others have none.
  EXPECT_EQ(fs::status(app.recovery.recoveryStore->folder).permissions(), fs::perms::owner_all);
  // The recovery folder is new and empty, so the start has nothing to report and opens no window.
  EXPECT_TRUE(app.recovery.recoveryMessage.empty());
  EXPECT_FALSE(app.recovery.recoveryWindowOpen);
}

}  // namespace
}  // namespace pelk
