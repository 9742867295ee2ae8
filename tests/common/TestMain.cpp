// Main of every test program: one QApplication on the offscreen platform (unless the
// environment names another), then GoogleTest.
#include <gtest/gtest.h>
#include <QApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <clocale>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // QApplication takes the process locale from the environment; the tests that care
  // set their own, the others run in the C locale as the readers must not depend on it.
  std::setlocale(LC_ALL, "C");
  // The web tests' authority (made by the test_certificates fixture) is trusted by this
  // process only; the checks of every certificate stay on.
  if (std::filesystem::exists(VELMOR_TEST_CERTS "/ca.pem")) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(VELMOR_TEST_CERTS "/ca.pem"));
    QSslConfiguration::setDefaultConfiguration(tls);
  }
  return RUN_ALL_TESTS();
}
