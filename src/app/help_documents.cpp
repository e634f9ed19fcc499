#include "app/help_documents.hpp"

#include <array>

#include "app/help_window_state.hpp"
#include "platform/safe_file.hpp"

namespace pelk {

namespace {

struct HelpFiles {
  const char* reference;
  const char* rendering;
  const char* features;
};

constexpr HelpFiles kFrenchFiles{"docs/interface-reference.fr.md", "docs/rendering-1.1.fr.md",
                                 "docs/features-1.2.fr.md"};
constexpr HelpFiles kEnglishFiles{"docs/interface-reference.md", "docs/rendering-1.1.en.md",
                                  "docs/features-1.2.en.md"};

const HelpFiles& filesOf(std::int32_t language) {
  return language == 1 ? kEnglishFiles : kFrenchFiles;
}

// Far beyond any help document; a larger file is not one of ours.
constexpr std::size_t kMaxDocumentBytes = 8u << 20;

// Appends the file's lines; true when it gave at least one. Only a regular file is read, so a
// FIFO or a device in the documents' place is passed over, never waited on.
bool appendLines(std::vector<std::string>& lines, const std::filesystem::path& file) {
  const FileBytes read = readRegularFile(file, kMaxDocumentBytes);
  if (read.failure != ReadFailure::none) return false;
  const std::string& bytes = read.bytes;
  if (bytes.empty()) return false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

}  // namespace

const char* helpReferenceFile(std::int32_t language) { return filesOf(language).reference; }

HelpDocuments loadHelpDocuments(std::int32_t language, const std::filesystem::path& folder) {
  const HelpFiles& files = filesOf(language);
  HelpDocuments documents;
  documents.referenceLoaded = appendLines(documents.lines, folder / files.reference);
  documents.lines.emplace_back();
  appendLines(documents.lines, folder / files.rendering);
  documents.lines.emplace_back();
  appendLines(documents.lines, folder / files.features);
  return documents;
}

HelpWindowState::HelpWindowState()
    : helpDocumentsFolder(std::make_unique<HelpDocumentsFolder>()) {}
HelpWindowState::~HelpWindowState() = default;

}  // namespace pelk
