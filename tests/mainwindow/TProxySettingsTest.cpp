/*
 * Checks how the saved internet settings, a password from a credential store and the http_proxy
 * variable become the proxy that Qt uses. The fixture tests write settings keys, call Apply with
 * an in-memory store, then read the application proxy or send a real request through a small proxy
 * server on the local host. That server records what it receives, so a test can see which
 * credentials were sent. Proxy, settings and environment belong to the whole process: SetUp resets
 * the settings and TearDown the rest, so that no test depends on the one before.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SettingsHome.h"
#include "TProxySettings.h"
#include "XCredentialStore.h"
#include "XError.h"

namespace {

// The .test domain is reserved and has no public hosts, so a good answer can only come through the
// proxy. The scheme is plain http because the proxy then gets the full address in a GET; https
// would ask for a tunnel, which the test server does not offer.
const QUrl kTile("http://tiles.velmor.test/t.png");
const QByteArray kBody = "\x89PNG tile of the test proxy";
// A text unlikely to occur by chance, so searching the settings file and the log for it gives a
// clear answer.
const char* const kSecret = "Zq9!clear";

// An HTTP proxy on 127.0.0.1 that answers every request for the ".test" origins itself.
// With credentials set it challenges (407) each request that lacks them.
class TestProxy {
 public:
  explicit TestProxy(QByteArray credentials = {}) : m_Credentials(std::move(credentials)) {
    // Port 0 lets the system choose a free port, so two proxies can run in one test. Port() tells
    // which one was given.
    m_Server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_Server, &QTcpServer::newConnection, [this] {
      // One newConnection signal can stand for several waiting sockets, so the loop takes them
      // until none is left.
      while (QTcpSocket* socket = m_Server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  quint16 Port() const { return m_Server.serverPort(); }

  // The request lines and the Proxy-Authorization value ("" when absent) of each
  // request, in order.
  std::vector<QByteArray> lines;
  std::vector<QByteArray> authorizations;

 private:
  void Serve(QTcpSocket* socket) {
    // TCP may deliver a header in pieces, so the bytes are gathered for each socket until the
    // blank line that ends it. Until then the function returns and waits for the next readyRead.
    QByteArray& pending = m_Pending[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> header = pending.left(end).split('\n');
    pending.clear();
    lines.push_back(header.value(0).trimmed());
    QByteArray authorization;
    // Header names are compared in lower case because HTTP ignores their case. The value is cut
    // from the untouched line, since Base64 depends on case.
    for (const QByteArray& line : header)
      if (line.toLower().startsWith("proxy-authorization:"))
        authorization = line.mid(line.indexOf(':') + 1).trimmed();
    authorizations.push_back(authorization);
    // Without credentials of its own the proxy accepts all requests. Otherwise the value must
    // match exactly, scheme included. Both answers close the connection, so a retry after a
    // challenge comes on a new socket.
    if (!m_Credentials.isEmpty() && authorization != m_Credentials) {
      socket->write(
          "HTTP/1.1 407 Proxy Authentication Required\r\n"
          "Proxy-Authenticate: Basic realm=\"velmor\"\r\n"
          "Content-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                    QByteArray::number(kBody.size()) + "\r\nConnection: close\r\n\r\n" + kBody);
    }
    // The socket closes only after the bytes still waiting have been sent, so the answer is not
    // cut short.
    socket->disconnectFromHost();
  }

  QTcpServer m_Server;
  QByteArray m_Credentials;
  std::map<QTcpSocket*, QByteArray> m_Pending;
};

struct Fetched {
  // The start value is an error, so a result that was never filled in cannot pass for a success.
  QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
  QByteArray body;
};

// One GET through a fresh access manager, as a download thread makes it.
Fetched Get(const QUrl& url) {
  // A new manager has no credentials remembered from an earlier request. It is declared before the
  // reply so that the reply is destroyed first; in the other order the manager would delete its
  // child and the pointer would delete it again.
  QNetworkAccessManager manager;
  std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  // A reply already finished will not signal again, and the loop would then run until the timer.
  // The ten-second timer bounds the wait, and a reply still unfinished after it is reported as a
  // timeout.
  if (!reply->isFinished()) loop.exec();
  Fetched fetched;
  fetched.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
  fetched.body = reply->readAll();
  return fetched;
}

QNetworkProxy ProxyFor(const QUrl& url) {
  // The question is put to Qt by address, as for a real request, so it also shows a proxy that
  // comes from the environment and not only the application proxy.
  const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
  return proxies.isEmpty() ? QNetworkProxy() : proxies.front();
}

// The -xuvlog log: an XML error log in memory.
class Log {
 public:
  Log() : stream("<log></log>", std::ios::in | std::ios::out), sink(&stream) {
    // A string stream built from a text starts writing at position 0. Moving to the end keeps the
    // root element from being overwritten.
    stream.seekp(0, std::ios::end);
  }
  std::string Text() const { return stream.str(); }
  // The stream must stay declared before the sink, which receives its address during construction.
  std::stringstream stream;
  XErrorXml sink;
};

class TProxySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { vtest::SettingsHome::Reset(); }
  void TearDown() override {
    // A password kept for the session is static state and would otherwise serve the next test,
    // even with an empty store.
    TProxySettings::ForgetSessionPassword();
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    unsetenv("http_proxy");
  }
  // The keys the internet page writes for a proxy of the user's own.
  static void CustomProxy(quint16 port, const char* portText = nullptr) {
    QSettings settings;
    settings.setValue("customProxy", true);
    settings.setValue("proxy", "127.0.0.1");
    // The port is stored as text, so a test can put in values that are no number at all. When
    // portText is given, the number is ignored.
    settings.setValue("port", portText != nullptr ? QString(portText) : QString::number(port));
    settings.setValue("user", "u");
  }
  bool Apply(XError* error = nullptr) {
    QSettings settings;
    return TProxySettings::Apply(settings, store, error);
  }
  void StorePassword(const char* password) {
    ASSERT_TRUE(
        store.Write(TProxySettings::CredentialService, TProxySettings::CredentialKey, password));
  }
  XMemoryCredentialStore store;
};

}  // namespace

TEST(TProxySettings, PortNumbers) {
  // An unusable text gives 0. The value 70000 shows that the range is checked: cut down to 16 bits
  // it would give 4464, and -1 would give 65535. The text 80a is refused whole and not read as 80.
  const struct {
    const char* text;
    quint16 port;
  } cases[] = {{"8888", 8888}, {"1234", 1234}, {"0", 0},     {"65535", 65535}, {"", 0},
               {"abcd", 0},    {"70000", 0},   {"65536", 0}, {"-1", 0},        {"80a", 0}};
  for (const auto& c : cases) EXPECT_EQ(TProxySettings::PortNumber(c.text), c.port) << c.text;
}

TEST_F(TProxySettingsTest, ACustomProxyBecomesTheApplicationProxy) {
  StorePassword("p");
  for (const char* port : {"8888", "abcd", "70000"}) {
    SCOPED_TRACE(port);
    CustomProxy(0, port);
    ASSERT_TRUE(Apply());
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.hostName(), QString("127.0.0.1"));
    EXPECT_EQ(proxy.port(), TProxySettings::PortNumber(port));
    EXPECT_EQ(proxy.user(), QString("u"));
    EXPECT_EQ(proxy.password(), QString("p"));
  }
  // The last round used 70000. A bad port does not make Apply fail: the proxy is set with its
  // host, its user and port 0.
  EXPECT_EQ(QNetworkProxy::applicationProxy().port(), 0);
}

TEST_F(TProxySettingsTest, TheProxyAnswersAChallengeWithTheStoredPassword) {
  TestProxy proxy("Basic dTpw");  // "u:p"
  StorePassword("p");
  CustomProxy(proxy.Port());
  ASSERT_TRUE(Apply());
  const QNetworkProxy used = ProxyFor(kTile);
  ASSERT_EQ(used.type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(used.port(), proxy.Port());

  const Fetched fetched = Get(kTile);
  EXPECT_EQ(fetched.error, QNetworkReply::NoError);
  EXPECT_EQ(fetched.body, kBody);
  // Two requests for one fetch: Qt first asks without credentials, gets the 407, then repeats the
  // request with them.
  ASSERT_EQ(proxy.lines.size(), 2u);
  EXPECT_EQ(proxy.lines[0], "GET http://tiles.velmor.test/t.png HTTP/1.1");
  EXPECT_EQ(proxy.authorizations[0], "");  // challenged first
  EXPECT_EQ(proxy.authorizations[1], "Basic dTpw");
}

TEST_F(TProxySettingsTest, WithoutAStoredPasswordTheProxyGetsNoCredentials) {
  TestProxy proxy("Basic dTpw");
  CustomProxy(proxy.Port());
  ASSERT_TRUE(Apply());
  // The settings still hold the user u, but without a password the name is left out too, so no
  // half pair of credentials is offered.
  EXPECT_EQ(QNetworkProxy::applicationProxy().user(), QString());
  EXPECT_EQ(QNetworkProxy::applicationProxy().password(), QString());
  const Fetched fetched = Get(kTile);
  EXPECT_EQ(fetched.error, QNetworkReply::ProxyAuthenticationRequiredError);
  ASSERT_FALSE(proxy.authorizations.empty());
  for (const QByteArray& authorization : proxy.authorizations) EXPECT_EQ(authorization, "");
}

TEST_F(TProxySettingsTest, WithoutACustomProxyTheEnvironmentHolds) {
  TestProxy own("Basic dTpw");
  TestProxy system;
  StorePassword("p");
  // The custom proxy is set up first and seen to work, so the later checks show a change back to
  // the environment and not just an untouched start.
  CustomProxy(own.Port());
  ASSERT_TRUE(Apply());
  ASSERT_EQ(ProxyFor(kTile).port(), own.Port());

  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(system.Port())).c_str(), 1);
  {
    QSettings settings;
    // The inner braces end this QSettings object, so the change is handed over before Apply opens
    // its own.
    settings.setValue("customProxy", false);
  }
  ASSERT_TRUE(Apply());
  EXPECT_EQ(ProxyFor(kTile).port(), system.Port());
  const Fetched fetched = Get(kTile);
  EXPECT_EQ(fetched.error, QNetworkReply::NoError);
  EXPECT_EQ(fetched.body, kBody);
  EXPECT_EQ(system.lines.size(), 1u);
  // The earlier proxy received nothing at all, so the switch took effect before the first request.
  EXPECT_TRUE(own.lines.empty());
}

TEST_F(TProxySettingsTest, AnOldClearPasswordMovesIntoTheStore) {
  CustomProxy(8888);
  {
    QSettings settings;
    // A password under this key in the settings is the old form; Apply has to move it to the store
    // and remove the key.
    settings.setValue("password", kSecret);
  }
  Log log;
  ASSERT_TRUE(Apply(&log.sink));
  EXPECT_EQ(store.Peek("XUV/Movela", "proxy"), kSecret);
  EXPECT_EQ(QNetworkProxy::applicationProxy().password(), QString(kSecret));
  // The preferences announce a proxy change: the store serves from now on.
  ASSERT_TRUE(Apply(&log.sink));
  EXPECT_EQ(QNetworkProxy::applicationProxy().password(), QString(kSecret));
  // A second write would mean that the move is repeated each time the proxy is set up.
  EXPECT_EQ(store.writes, 1);  // the move, nothing since

  const std::string file = vtest::SettingsHome::Text();
  EXPECT_EQ(file.find(kSecret), std::string::npos) << file;
  EXPECT_EQ(file.find("password"), std::string::npos) << file;
  // The other keys stay in the file: only the password is removed, not the whole proxy setting.
  EXPECT_NE(file.find("customProxy=true"), std::string::npos) << file;
  EXPECT_EQ(log.sink.alerts, 0);
  EXPECT_EQ(log.Text().find(kSecret), std::string::npos);
}

TEST_F(TProxySettingsTest, AStoreThatRefusesLeavesThePasswordForThisRunOnly) {
  // The expected header is computed from the same user and password, so the proxy accepts the
  // request only if the complete password arrives.
  TestProxy proxy("Basic " + QByteArray("u:").append(kSecret).toBase64());
  CustomProxy(proxy.Port());
  {
    QSettings settings;
    settings.setValue("password", kSecret);
  }
  store.refuseWrites = true;
  Log log;
  // A store that refuses does not stop the proxy: Apply still succeeds. The password leaves the
  // settings file all the same and is kept only in memory.
  ASSERT_TRUE(Apply(&log.sink));
  const std::string file = vtest::SettingsHome::Text();
  EXPECT_EQ(file.find("password"), std::string::npos) << file;
  EXPECT_EQ(file.find(kSecret), std::string::npos) << file;
  EXPECT_FALSE(store.Has("XUV/Movela", "proxy"));
  EXPECT_EQ(QNetworkProxy::applicationProxy().password(), QString(kSecret));
  EXPECT_EQ(log.sink.alerts, 1);
  const std::string text = log.Text();
  EXPECT_NE(text.find("TMapMainWin::InitProxy"), std::string::npos) << text;
  EXPECT_EQ(text.find(kSecret), std::string::npos) << text;

  // A later set-up of this run still carries it, and the request goes through.
  ASSERT_TRUE(Apply(&log.sink));
  // By now neither the settings nor the store holds the password, so it can only come from the
  // copy kept for this run.
  EXPECT_EQ(QNetworkProxy::applicationProxy().password(), QString(kSecret));
  EXPECT_EQ(Get(kTile).body, kBody);
  // The second set-up has nothing left to move, so the refusal is reported once and not at each
  // call.
  EXPECT_EQ(log.sink.alerts, 1);
}

TEST_F(TProxySettingsTest, AnUnavailableStoreGivesNoPasswordAndAnAlert) {
  CustomProxy(8888);
  store.unavailable = true;
  Log log;
  ASSERT_TRUE(Apply(&log.sink));
  // A store that cannot be reached is reported, unlike one that merely has no entry, yet the host
  // is still set, so a proxy that needs no password keeps working.
  EXPECT_EQ(QNetworkProxy::applicationProxy().password(), QString());
  EXPECT_EQ(QNetworkProxy::applicationProxy().hostName(), QString("127.0.0.1"));
  EXPECT_EQ(log.sink.alerts, 1);
  // Without a proxy of the user's own the store is not asked at all.
  {
    QSettings settings;
    settings.setValue("customProxy", false);
  }
  // The count is taken just before the call, so the comparison covers this one Apply and not the
  // reads made earlier in the test.
  const int reads = store.reads;
  ASSERT_TRUE(Apply(&log.sink));
  EXPECT_EQ(store.reads, reads);
  EXPECT_EQ(log.sink.alerts, 1);
}
