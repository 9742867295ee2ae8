#include "TWebAddress.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QUrl>

std::string TWebAddress::CleanServer(const std::string& address) {
  QString text = QString::fromUtf8(address.data(), qsizetype(address.size())).trimmed();
  if (!text.contains(QLatin1String("://"))) text.prepend(QLatin1String("https://"));
  const QUrl url(text, QUrl::TolerantMode);
  QString clean =
      url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                   QUrl::RemoveFragment | QUrl::StripTrailingSlash | QUrl::FullyEncoded);
  while (clean.endsWith(QLatin1Char('/'))) clean.chop(1);
  qsizetype start = 0;
  while (start < clean.size() && clean[start] == QLatin1Char('/')) start++;
  return clean.mid(start).toStdString();
}

std::string TWebAddress::EncodeValue(const std::string& value) {
  const QByteArray bytes(value.data(), qsizetype(value.size()));
  return bytes.toPercentEncoding(",:/").toStdString();
}

// The portal's host is ours to set: a placeholder until the real one is configured.
const char* const TWebAddress::kSylvaneHost = "sylvane.xuv.invalid";
const char* const TWebAddress::kSylvaneKey = "mirablotel";

std::string TWebAddress::SylvaneAddress(const std::string& key) {
  const QSettings settings;
  const std::string host =
      settings.value("sylvaneHost", QString::fromLatin1(kSylvaneHost)).toString().toStdString();
  const std::string used =
      key.empty()
          ? settings.value("sylvaneKey", QString::fromLatin1(kSylvaneKey)).toString().toStdString()
          : key;
  return "https://" + host + "/" + used + "/sylvane/wmts?";
}
