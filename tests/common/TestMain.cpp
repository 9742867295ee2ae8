// Main of every test program: one QApplication on the offscreen platform (unless the
// environment names another), then GoogleTest.
#include <gtest/gtest.h>
#include <QApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Each test process gets a temporary folder of its own (and so a private folder of its
  // own under it): tests that count or clear what the program leaves there must not see
  // the files of the tests running beside them.
  std::string own;
  {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vtest-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      own = pattern;
      setenv("TMPDIR", own.c_str(), 1);
    }
  }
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
  const int result = RUN_ALL_TESTS();
  if (!own.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
  }
  return result;
}
