#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelk {

// Where the help window looks for "docs"; empty: the working directory.
struct HelpDocumentsFolder {
  std::filesystem::path path;
};

struct HelpDocuments {
  std::vector<std::string> lines;
  bool referenceLoaded = false;  // the interface reference gave at least one line
};

// The interface reference, the rendering notes and the feature notes of the language (1 English,
// 0 French) under `folder`/docs, one entry per line with the line feeds removed and nothing else
// changed, the documents separated by one empty line each. A document that cannot be read gives
// no lines.
HelpDocuments loadHelpDocuments(std::int32_t language,
                                const std::filesystem::path& folder = std::filesystem::path());

// The reference file's name in that language, for the message that it is missing.
const char* helpReferenceFile(std::int32_t language);

}  // namespace pelk
