#include "app/help_documents.hpp"

#include <array>
#include <fstream>
#include <iterator>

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

// Appends the file's lines; true when it gave at least one.
bool appendLines(std::vector<std::string>& lines, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

}  // namespace pelk
