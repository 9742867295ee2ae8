/*
 * Saves an image as PNG and reports a failed folder or write through the returned bool, without a
 * test assertion.
 */
#include "TestArtifacts.h"

#include <QDir>
#include <QImage>
#include <QString>

namespace vtest {

bool SaveArtifact(const QImage& image, const std::string& name) {
  const QString folder = QStringLiteral(VELMOR_ARTIFACT_DIR);
  if (!QDir().mkpath(folder)) return false;
  return image.save(folder + '/' + QString::fromStdString(name) + QStringLiteral(".png"), "PNG");
}

}  // namespace vtest
