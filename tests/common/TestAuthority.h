// Trust in the web tests' certificate authority, for a process of the tests or of the
// benchmarks only: it is added to the process-wide TLS configuration, and every
// certificate check stays on.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <string>

namespace vtest {

// False when the file holds no certificate.
inline bool TrustTestAuthority(const std::string& caPem) {
  const auto certificates = QSslCertificate::fromPath(QString::fromStdString(caPem));
  if (certificates.isEmpty()) return false;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.addCaCertificates(certificates);
  QSslConfiguration::setDefaultConfiguration(tls);
  return true;
}

}  // namespace vtest
