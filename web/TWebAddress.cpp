#include "TWebAddress.h"

#include <QByteArray>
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
