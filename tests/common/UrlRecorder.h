// A URL handler of the tests: installed with QDesktopServices::setUrlHandler for a
// scheme, it keeps every address the program hands to the system's browser or file
// browser, in order, instead of opening it.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace vtest {

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls.append(url); }
};

}  // namespace vtest
