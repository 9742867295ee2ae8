// The drawing context handed to the drawing code; the map view's painter derives from
// it and does all drawing.
#pragma once

class XDeviceContext {
 public:
  virtual ~XDeviceContext() = default;
};
