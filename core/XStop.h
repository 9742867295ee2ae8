// The program-wide stop request: Escape in the map view sets it, and the loops that
// read data for a drawing (the render pass, the web tile loaders) test it between
// objects or tiles and give up; the next paint of the view clears it. Written by the
// GUI thread and read by the others: atomic.
#pragma once

#include <atomic>

extern std::atomic<bool> XStopRequested;
