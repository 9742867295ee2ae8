// The web tests' local HTTP/HTTPS server (tests/common/webfixture.py, whose header
// describes the routes file), run as a child process for the life of one object.
#pragma once

#include <QProcess>
#include <string>
#include <utility>
#include <vector>

namespace vtest {

// One request as the server logged it.
struct WebRequest {
  std::string scheme;  // "http" or "https"
  int port = 0;
  std::string method;
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;  // as received, Latin-1 bytes
  std::string body;                                          // bytes
  // Seconds on the server's monotonic clock when it had read the request; only the
  // differences between requests mean something.
  double time = 0.;

  // The value of the first header of that name (case ignored); "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

class WebServer {
 public:
  // One HTTPS port per certificate name of the certificate fixture, in order:
  // "localhost" (the authority's, for 127.0.0.1 and localhost), "ip2" (for 127.0.0.2
  // only), "expired", "selfsigned", "unknown" (signed by an unknown authority).
  explicit WebServer(std::vector<std::string> certificates = {});
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Writes the routes (the JSON text of the routes array), starts the server and reads
  // its ports; false, with the reason in Error(), when it does not come up. `root` is
  // the fixture folder of "file" answers (the tests' data folder by default).
  bool Start(const std::string& routes, const std::string& root = {});
  // Replaces the routes of the running server; they answer from the next request on.
  bool SetRoutes(const std::string& routes);

  int HttpPort() const { return httpPort_; }
  int HttpsPort(size_t server = 0) const;
  // "http://127.0.0.1:<port>" + path (with its query, if any).
  std::string HttpUrl(const std::string& path) const;
  std::string HttpsUrl(const std::string& path, size_t server = 0) const;

  // Every request logged so far, in order; with a path, only those for that path.
  std::vector<WebRequest> Requests() const;
  std::vector<WebRequest> Requests(const std::string& path) const;

  // A private folder of this server in the build folder, for the tests' own files.
  const std::string& Folder() const { return folder_; }
  const std::string& Error() const { return error_; }

  // The certificate fixture's folder, and whether its authority has been made.
  static std::string CertificateFolder();
  static bool HaveCertificates();

 private:
  std::vector<std::string> certificates_;
  std::string folder_;
  std::string error_;
  QProcess process_;
  int httpPort_ = 0;
  std::vector<int> httpsPorts_;
};

}  // namespace vtest
