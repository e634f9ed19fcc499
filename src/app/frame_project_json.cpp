// The project text that one frame's comparisons share.
#include "app/document_state.hpp"
#include "files/project_json.hpp"

namespace pelk {

const std::string& frameProjectJson(DocumentState& document) {
  if (document.projectJsonSerial != document.frameSerial) {
    document.projectJsonText = projectToJson(document.project);
    document.projectJsonSerial = document.frameSerial;
  }
  return document.projectJsonText;
}

}  // namespace pelk
