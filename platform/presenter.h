// Presenters put the adapter's screen where someone can see it: an SDL window for people,
// or memory (and PNG files) for tests and scripted runs.
#pragma once

#include "platform/display_adapter.h"
#include "platform/mouse.h"

namespace qvr::platform {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the adapter's screen with the mouse pointer on top. Does nothing when neither the
  // adapter's generation nor the pointer changed since the last call (and nothing else,
  // such as a resized window, asks for a redraw).
  virtual void present(const DisplayAdapter& adapter, const PointerView& pointer) = 0;
};

}  // namespace qvr::platform
