#include "modal_loop.h"

namespace {

// User-interface thread only, as every modal loop is.
int running = 0;

}  // namespace

ModalLoopScope::ModalLoopScope() {
  ++running;
}

ModalLoopScope::~ModalLoopScope() {
  --running;
}

int ModalLoopsRunning() {
  return running;
}
