#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/project.hpp"
#include "radio/reception.hpp"

namespace pelk {

// The reception dashboard with its "Why this signal?" explanation: incremental studies that
// restart when their key text changes (src/ui/reception_dashboard.cpp).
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

}  // namespace pelk
