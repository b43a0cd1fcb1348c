// Records the item name of every advise posted on the DDE instance it is
// installed on, in order.
#pragma once

#include <string>
#include <vector>

#include "platform/dde/ddeml.h"

namespace tarvex::test {

struct AdviseRecorder : DdeAdviseSink {
  void OnPostAdvise(DWORD inst, HSZ, HSZ item) override {
    char name[32];
    DdeQueryStringA(inst, item, name, sizeof name, CP_WINANSI);
    advised.push_back(name);
  }
  std::vector<std::string> advised;
};

}  // namespace tarvex::test
