#include "TWebAddress.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QUrl>

std::string TWebAddress::CleanServer(const std::string& address) {
  QString text = QString::fromUtf8(address.data(), qsizetype(address.size())).trimmed();
  // Without a scheme, QUrl would take "host:8443/wmts" for a scheme "host" followed by a path.
  if (!text.contains(QLatin1String("://"))) text.prepend(QLatin1String("https://"));
  const QUrl url(text, QUrl::TolerantMode);
  QString clean =
      url.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                   QUrl::RemoveFragment | QUrl::StripTrailingSlash | QUrl::FullyEncoded);
  while (clean.endsWith(QLatin1Char('/'))) clean.chop(1);
  // With its scheme removed, the URL still begins with "//" before the host.
  qsizetype start = 0;
  while (start < clean.size() && clean[start] == QLatin1Char('/')) start++;
  return clean.mid(start).toStdString();
}

std::string TWebAddress::EncodeValue(const std::string& value) {
  const QByteArray bytes(value.data(), qsizetype(value.size()));
  // "EPSG:3857" passes unchanged, while "a&b" becomes "a%26b".
  return bytes.toPercentEncoding(",:/").toStdString();
}

std::string TWebAddress::EncodeSegment(const std::string& segment) {
  const QByteArray bytes(segment.data(), qsizetype(segment.size()));
  return bytes.toPercentEncoding().toStdString();
}

// The hosts are ours to set: placeholders until the real ones are configured.
const char* const TWebAddress::kSylvaneHost = "sylvane.xuv.invalid";
const char* const TWebAddress::kSylvaneKey = "mirablotel";
const char* const TWebAddress::kCadastreHost = "cadastre.xuv.invalid";
const char* const TWebAddress::kTalviqueHost = "talvique.xuv.invalid";

namespace {

// A host setting (with its port, if any), or its default.
std::string HostSetting(const char* key, const char* fallback) {
  // A default QSettings looks under the application's organization and name, which must be set
  // before the first call.
  const QSettings settings;
  return settings.value(QLatin1String(key), QString::fromLatin1(fallback)).toString().toStdString();
}

}  // namespace

std::string TWebAddress::SylvaneAddress(const std::string& key) {
  const QSettings settings;
  const std::string host = HostSetting("sylvaneHost", kSylvaneHost);
  // A key given by the caller wins over the stored one and is not saved.
  const std::string used =
      key.empty()
          ? settings.value("sylvaneKey", QString::fromLatin1(kSylvaneKey)).toString().toStdString()
          : key;
  return "https://" + host + "/" + used + "/sylvane/wmts?";
}

std::string TWebAddress::CadastreAddress(const std::string& code) {
  return "https://" + HostSetting("cadastreHost", kCadastreHost) + "/scpc/" + EncodeSegment(code) +
         ".wms?";
}

std::string TWebAddress::TalviqueAddress() {
  return "https://" + HostSetting("talviqueHost", kTalviqueHost) + "/wmts?";
}
