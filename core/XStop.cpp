/*
 * Defines the one shared stop flag, which starts out cleared.
 */
#include "XStop.h"

std::atomic<bool> XStopRequested{false};
