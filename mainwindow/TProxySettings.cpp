#include "TProxySettings.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QVariant>
#include <string>

#include "XCredentialStore.h"
#include "XError.h"

// The program's one credential service name.
const char* const TProxySettings::CredentialService = XAppCredentialService;
const char* const TProxySettings::CredentialKey = "proxy";

namespace {

const char* const kLegacyPasswordKey = "password";

// An older password that the store refused: it serves this run, and is never written.
std::string g_SessionPassword;

// Alerts of the log, in Latin-1; they name the store's trouble, never the password.
void Alert(XError* error, const std::string& text, int code) {
  if (error == nullptr) return;
  const std::string origin = "TMapMainWin::InitProxy : " + text;
  error->Alert(origin.c_str(), code);
}

}  // namespace

quint16 TProxySettings::PortNumber(const QString& text) {
  bool ok = false;
  const uint port = text.toUInt(&ok, 10);
  return ok && port <= 65535 ? static_cast<quint16>(port) : 0;
}

void TProxySettings::ForgetSessionPassword() { g_SessionPassword.clear(); }

// The key goes whatever the store answered: the settings file must not keep a
// password in the clear, even when the store is out of reach for this run.
void TProxySettings::MoveLegacyPassword(QSettings& settings, XCredentialStore& store,
                                        XError* error) {
  if (!settings.contains(kLegacyPasswordKey)) return;
  const std::string password = settings.value(kLegacyPasswordKey).toString().toStdString();
  settings.remove(kLegacyPasswordKey);
  settings.sync();
  if (password.empty()) return;
  if (store.Write(CredentialService, CredentialKey, password)) return;
  g_SessionPassword = password;
  Alert(error,
        "le mot de passe du proxy n'a pas pu \xEAtre rang\xE9 dans le trousseau du syst\xE8me (" +
            store.LastError() +
            ") ; il ne sert que pour cette session, saisissez-le \xE0 nouveau dans les "
            "pr\xE9"
            "f\xE9rences",
        XErrWrite);
}

bool TProxySettings::Apply(QSettings& settings, XCredentialStore& store, XError* error) {
  MoveLegacyPassword(settings, store, error);
  if (!settings.value("customProxy", false).toBool()) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    return true;
  }
  std::string password;
  switch (store.Read(CredentialService, CredentialKey, password)) {
    case XSecretStatus::Found:
      break;
    case XSecretStatus::Absent:
      password = g_SessionPassword;
      break;
    case XSecretStatus::Unavailable:
      password = g_SessionPassword;
      Alert(error,
            "le mot de passe du proxy n'a pas pu \xEAtre lu dans le trousseau du syst\xE8me (" +
                store.LastError() + ")",
            XErrRead);
      break;
  }
  // A user name alone would still make Qt answer a challenge, with an empty password:
  // without a password the proxy gets no credentials at all.
  const QString user = password.empty() ? QString() : settings.value("user").toString();
  const QNetworkProxy proxy(QNetworkProxy::HttpProxy, settings.value("proxy").toString(),
                            PortNumber(settings.value("port").toString()), user,
                            QString::fromStdString(password));
  QNetworkProxy::setApplicationProxy(proxy);
  return true;
}
