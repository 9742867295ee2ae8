/*
 * Runs a Python web server as a child process and talks to it through files and pipes. Start
 * writes the routes file, launches the script and reads the ports from its first output line; the
 * URL methods then build on those ports. SetRoutes swaps the routes file, and Requests parses the
 * server's log afresh at each call. The routes and the log live in a folder made by the
 * constructor and removed by the destructor once the child has been told to end.
 */
#include "WebServer.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestTools.h"

namespace vtest {

namespace {

// Writes the file beside its final name and renames it over, so that the server never
// reads half a routes file.
bool WriteAtomically(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".new";
  if (!WriteFile(temp, bytes)) return false;
  std::error_code ec;
  // Both names are in one folder, hence normally on one file system, where rename replaces an
  // existing target in a single step.
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

// Turns each character up to U+00FF back into one byte: U+00E9 gives the byte E9, not the two
// bytes of UTF-8. A value that is not a string gives "".
std::string Latin1(const QJsonValue& value) { return value.toString().toLatin1().toStdString(); }

}  // namespace

std::string WebRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (qstricmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

// Tells an absent header from one with an empty value, as Header gives "" for both.
bool WebRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers)
    if (qstricmp(header.first.c_str(), name.c_str()) == 0) return true;
  return false;
}

std::string WebServer::CertificateFolder() { return VELMOR_TEST_CERTS; }

// Looks for the authority alone; Start checks the certificate of each requested name.
bool WebServer::HaveCertificates() {
  return std::filesystem::exists(CertificateFolder() + "/ca.pem");
}

WebServer::WebServer(std::vector<std::string> certificates)
    : certificates_(std::move(certificates)) {
  // Several test programs run at once: each server gets a folder of its own.
  const std::string base = std::string(VELMOR_BUILD_DIR) + "/web-fixture";
  // mkdtemp makes the last folder only, so its parent must exist first.
  std::filesystem::create_directories(base);
  std::string pattern = base + "/server-XXXXXX";
  // On failure folder_ stays empty, which Start reports as an error.
  if (mkdtemp(pattern.data())) folder_ = pattern;
}

WebServer::~WebServer() {
  if (process_.state() != QProcess::NotRunning) {
    process_.closeWriteChannel();  // the server ends when its input closes
    // The child has three seconds to end by itself before it is killed; the second wait collects
    // the killed process.
    if (!process_.waitForFinished(3000)) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
  // Comes after the process is stopped, so that the server is not using the files while they are
  // removed.
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

bool WebServer::SetRoutes(const std::string& routes) {
  const std::string doc = "{\"routes\": " + routes + "}\n";
  // Checks the syntax only: "[]" becomes {"routes": []} and passes, while an unclosed bracket is
  // refused before the current routes file is touched.
  if (!QJsonDocument::fromJson(QByteArray::fromStdString(doc)).isObject()) {
    error_ = "routes are not valid JSON: " + routes;
    return false;
  }
  return WriteAtomically(folder_ + "/routes.json", doc);
}

bool WebServer::Start(const std::string& routes, const std::string& root) {
  if (folder_.empty()) {
    error_ = "no folder for the server";
    return false;
  }
  if (!SetRoutes(routes)) return false;
  const QString python = QStandardPaths::findExecutable("python3");
  if (python.isEmpty()) {
    error_ = "python3 not found";
    return false;
  }
  QStringList args{QStringLiteral(VELMOR_TEST_COMMON "/webfixture.py"),
                   "--routes",
                   QString::fromStdString(folder_ + "/routes.json"),
                   "--log",
                   QString::fromStdString(folder_ + "/log.jsonl"),
                   "--root",
                   QString::fromStdString(root.empty() ? std::string(VELMOR_TEST_DATA) : root)};
  // The order of the names sets the order of the --https options, and HttpsPort takes its index in
  // that same order. For "ip2" the pair is ip2.pem and ip2.key.
  for (const auto& name : certificates_) {
    const std::string stem = CertificateFolder() + "/" + name;
    if (!std::filesystem::exists(stem + ".pem")) {
      error_ = "missing certificate " + stem + ".pem (the test_certificates fixture makes it)";
      return false;
    }
    args << "--https" << QString::fromStdString(stem + ".pem")
         << QString::fromStdString(stem + ".key");
  }
  // Errors of the server show up in the test's own error output, while standard output stays piped
  // for the line of ports.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(python, args);
  if (!process_.waitForStarted(10000)) {
    error_ = "the server did not start";
    return false;
  }
  // The first line of its output gives the ports.
  QByteArray line;
  QElapsedTimer clock;
  clock.start();
  // Waits in slices of one second, for about 20 seconds in all. A slice without output is no
  // failure while the process runs; if it has ended, waiting stops early.
  while (!process_.canReadLine() && clock.elapsed() < 20000) {
    if (!process_.waitForReadyRead(1000) && process_.state() == QProcess::NotRunning) break;
  }
  if (process_.canReadLine()) line = process_.readLine();
  const QJsonObject ports = QJsonDocument::fromJson(line).object();
  httpPort_ = ports.value("http").toInt();
  for (const auto& port : ports.value("https").toArray()) httpsPorts_.push_back(port.toInt());
  // An absent or unreadable line parses to an empty object, so the port is 0 and is refused here.
  // Two certificate names require exactly two HTTPS ports.
  if (httpPort_ <= 0 || httpsPorts_.size() != certificates_.size()) {
    error_ = "the server gave no ports: " + line.toStdString();
    return false;
  }
  return true;
}

// An index past the last port gives 0, which HttpsUrl then puts into its address.
int WebServer::HttpsPort(size_t server) const {
  return server < httpsPorts_.size() ? httpsPorts_[server] : 0;
}

std::string WebServer::HttpUrl(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(httpPort_) + path;
}

std::string WebServer::HttpsUrl(const std::string& path, size_t server) const {
  return "https://127.0.0.1:" + std::to_string(HttpsPort(server)) + path;
}

std::vector<WebRequest> WebServer::Requests() const {
  std::vector<WebRequest> requests;
  // SetRoutes does not clear the log, so requests made under earlier routes stay in the result.
  std::istringstream in(ReadFile(folder_ + "/log.jsonl"));
  for (std::string line; std::getline(in, line);) {
    const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    if (entry.isEmpty()) continue;  // a line still being written
    WebRequest request;
    request.scheme = Latin1(entry.value("scheme"));
    request.port = entry.value("port").toInt();
    request.method = Latin1(entry.value("method"));
    request.path = Latin1(entry.value("path"));
    request.query = Latin1(entry.value("query"));
    for (const auto& pair : entry.value("headers").toArray()) {
      const QJsonArray header = pair.toArray();
      request.headers.emplace_back(Latin1(header.at(0)), Latin1(header.at(1)));
    }
    // The log holds the body as hexadecimal text, so that arbitrary bytes survive JSON: "6869"
    // becomes "hi".
    request.body = QByteArray::fromHex(entry.value("body").toString().toLatin1()).toStdString();
    request.time = entry.value("time").toDouble();
    requests.push_back(std::move(request));
  }
  return requests;
}

std::vector<WebRequest> WebServer::Requests(const std::string& path) const {
  std::vector<WebRequest> all = Requests(), some;
  // The match is exact and looks at the path field alone; the query is a separate field.
  for (auto& request : all)
    if (request.path == path) some.push_back(std::move(request));
  return some;
}

}  // namespace vtest
