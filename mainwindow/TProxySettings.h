// The network proxy of the whole process, set from the settings store and the
// credential store. TMapMainWin::InitProxy is
//
//   bool TMapMainWin::InitProxy() {
//     QSettings settings;
//     return TProxySettings::Apply(settings, AppCredentialStore(), Log);
//   }
//
// run at start-up and on the preferences' sgUpdateProxy(). The keys "proxy" (host),
// "port" (text), "user" and "customProxy" are written by the internet page of the
// preferences; the password lives only in the credential store, under
// (CredentialService, CredentialKey), which the internet page uses too.
//
// With "customProxy" true an HTTP proxy of those values becomes the application proxy;
// otherwise the system's configuration (the environment's http_proxy and the like)
// holds. Either replaces the other, for every network access made afterwards, the
// download threads' too. Qt never sends requests for localhost or 127.x through a
// proxy.
#pragma once

#include <QString>
#include <QtGlobal>

class QSettings;
class XCredentialStore;
class XError;

class TProxySettings {
 public:
  TProxySettings() = delete;

  static const char* const CredentialService;  // "XUV/Movela"
  static const char* const CredentialKey;      // "proxy"

  // The port text as a number: 0 unless it is a decimal number from 0 to 65535.
  static quint16 PortNumber(const QString& text);

  // Moves a clear "password" key left by older versions into the store, installs the
  // proxy of the settings and answers true. The password is read from the store only
  // for a proxy of the user's own; the user name goes with it, and without a password
  // the proxy gets no credentials. When the store cannot be read or refuses the old
  // password, the log gets an Alert "TMapMainWin::InitProxy : ..." that never holds it.
  static bool Apply(QSettings& settings, XCredentialStore& store, XError* error);

  // The password of an older "password" key that the store refused, kept in memory
  // for this run only; the internet page drops it once the store took a new one.
  static void ForgetSessionPassword();

 private:
  static void MoveLegacyPassword(QSettings& settings, XCredentialStore& store, XError* error);
};
