/*
 * Feeds JSON lists to presentationScenes, and the same kind of list from disk to
 * readPresentationManifest, to check defaults, refusals and read errors. Refusals arrive as
 * exceptions whose text messageOf returns. The tests compare that text by its start where the rest
 * may vary, and whole where it is fully known.
 */
#include "validation/presentation_manifest.hpp"

#include <gtest/gtest.h>

#include "message_of.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

using nlohmann::json;

TEST(PresentationManifest, MissingMembersTakeTheirDefaults) {
  const std::vector<PresentationScene> scenes = presentationScenes(json::parse(R"([
    {"file": "01-a.pelk"},
    {"file": "02-b.pelk", "select": "receiver", "ui": "tracing", "field": true, "job": 12}
  ])"));
  // The assertion stops the test on a wrong count, since the lines below index both elements.
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].file, "01-a.pelk");
  EXPECT_EQ(scenes[0].select, "");
  EXPECT_EQ(scenes[0].ui, "");
  EXPECT_FALSE(scenes[0].field);
  EXPECT_EQ(scenes[0].job, PresentationStudy::none);
  EXPECT_EQ(scenes[1].select, "receiver");
  EXPECT_EQ(scenes[1].ui, "tracing");
  EXPECT_TRUE(scenes[1].field);
  // The number 12 in the manifest selects the comparison study, while the scene without a job gets
  // none.
  EXPECT_EQ(scenes[1].job, PresentationStudy::comparison);
  EXPECT_TRUE(presentationScenes(json::array()).empty());
}

// Each scene is saved over itself: a name that leads out of the scenes folder, and whatever the
// campaign would not know what to do with, is refused before anything opens.
TEST(PresentationManifest, RefusesWhatTheCampaignCannotDo) {
  struct Case {
    const char* manifest;
    const char* message;  // the start of the refusal
  };
  const Case cases[] = {
      {R"({"file": "01-a.pelk"})", "The presentation manifest is not a list"},
      {R"([{"file": "../../outside.pelk"}])", "Invalid presentation scene file \"../../outside.pelk\""},
      {R"([{"file": "/tmp/outside.pelk"}])", "Invalid presentation scene file"},
      {R"([{"file": "sub/01-a.pelk"}])", "Invalid presentation scene file"},
      {R"([{"file": "notes.txt"}])", "Invalid presentation scene file"},
      {R"([{"file": ""}])", "Invalid presentation scene file"},
      {R"([{"file": "01-a.pelk", "select": "window"}])", "Unknown presentation selection \"window\""},
      {R"([{"file": "01-a.pelk", "ui": "help"}])", "Unknown presentation window \"help\""},
      {R"([{"file": "01-a.pelk", "job": 2}])", "Unknown presentation study 2"},
      {R"([{"file": "01-a.pelk", "job": 7}])", "Unknown presentation study 7"},
      // The JSON library's own errors.
      {R"([{"select": "wall"}])", "[json.exception.out_of_range.403]"},
      {R"([{"file": 3}])", "[json.exception.type_error."},
      {R"([{"file": "01-a.pelk", "field": "yes"}])", "[json.exception.type_error."},
      {R"([["01-a.pelk"]])", "[json.exception."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    const std::string message = messageOf([&] { presentationScenes(json::parse(c.manifest)); });
    // rfind from position 0 can match only at the very start, so it gives 0 for a message that
    // begins with the expected text and npos otherwise. An empty message fails as well, because no
    // expected text is empty.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

TEST(PresentationManifest, IsReadFromTheCampaignFolder) {
  test::TempFolder folder;
  // The folder is still empty, so the read fails on opening, and the message names the full path
  // that was tried.
  EXPECT_EQ(messageOf([&] { readPresentationManifest(folder.path); }),
            "Cannot open " + (folder.path / "capture-manifest.json").string());
  folder.write("capture-manifest.json", R"([{"file": "15-local.pelk", "job": 0}])");
  const std::vector<PresentationScene> scenes = readPresentationManifest(folder.path);
  ASSERT_EQ(scenes.size(), 1u);
  EXPECT_EQ(scenes[0].file, "15-local.pelk");
  // The list now breaks off after a key, so the file opens but does not parse, and the JSON
  // library's own error reaches the caller.
  folder.write("capture-manifest.json", "[{\"file\": ");
  EXPECT_EQ(messageOf([&] { readPresentationManifest(folder.path); }).rfind("[json.exception.parse_error", 0), 0u);
}

}  // namespace
}  // namespace pelk
