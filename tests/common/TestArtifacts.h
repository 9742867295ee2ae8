// Images kept by the drawing tests for a person to look at: each is written as a PNG
// into artifacts/ of the build folder.
#pragma once

#include <string>

class QImage;

namespace vtest {

// Writes <build>/artifacts/<name>.png (the folder is made when missing); true on success.
bool SaveArtifact(const QImage& image, const std::string& name);

}  // namespace vtest
