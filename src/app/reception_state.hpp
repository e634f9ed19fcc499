#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "radio/reception.hpp"

namespace pelk {

struct DocumentState;

// The reception dashboard with its "Why this signal?" explanation: incremental studies that
// restart when their key text changes (src/app/reception_state.cpp,
// src/ui/reception_dashboard.cpp).
struct ReceptionState {
  bool receptionOpen = false;
  bool explainReception = false;  // the "Why this signal?" switch
  std::string receptionKey;
  Project receptionProject;
  std::vector<ReceiverReception> receptionResults;
  uint32_t receptionNext = 0;
  std::string explanationKey;
  std::string highlightedObstacle;
  int32_t explanationStrongest = -1;
  float explanationStrongestDbm = 0.0f;
  Project explanationProject;
  float explanationDirectDbm = 0.0f;
  float explanationFreeDbm = 0.0f;
  std::vector<ReceiverObstacle> explanationObstacles;
  uint32_t explanationNext = 0;
};

// One receiver of the dashboard per call, and two explanation items, while the dashboard is open
// and not `paused` (a video export runs or an exploration job is queued).
void tickReceiverReception(ReceptionState& reception, DocumentState& document, bool paused);
// The dashboard rows and the explanation belong to this frame's project.
bool receptionCurrent(const ReceptionState& reception, DocumentState& document);
bool explanationCurrent(const ReceptionState& reception, DocumentState& document);

}  // namespace pelk
