#include "TFileDownloader.h"

#include <QAuthenticator>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <memory>

const char* const TFileDownloader::kDefaultUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:107.0) Gecko/20100101 Firefox/107.0";

namespace {

// Scheme, host and port, the port made explicit from the scheme's default.
bool SameOrigin(const QUrl& a, const QUrl& b) {
  const int defaultPort = a.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80;
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defaultPort) == b.port(defaultPort);
}

}  // namespace

TFileDownloader::TFileDownloader(QObject* parent)
    : QThread(parent), UserAgent(QString::fromLatin1(kDefaultUserAgent)) {}

TFileDownloader::~TFileDownloader() {
  if (isRunning()) {
    exit(0);
    wait();
  }
}

void TFileDownloader::SetUrl(const QString& url, const QString& filename) {
  if (isRunning()) {
    exit(0);
    wait();
  }
  Url = url;
  Filename = filename;
  Success.store(false, std::memory_order_release);
  QMutexLocker lock(&m_Commit);
  m_bAbandoned = false;
}

void TFileDownloader::SetUser(const QString& user, const QString& password) {
  User = user;
  Password = password;
}

void TFileDownloader::exit(int returnCode) {
  QMutexLocker lock(&m_Commit);
  m_bAbandoned = true;
  QThread::exit(returnCode);
}

bool TFileDownloader::WaitFor(int limit, const std::function<bool()>& stop) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    qint64 step = kWaitStep;
    if (limit >= 0) step = std::clamp<qint64>(limit - clock.elapsed(), 0, kWaitStep);
    if (wait(QDeadlineTimer(step))) return Success.load(std::memory_order_acquire);
    if ((limit >= 0 && clock.elapsed() >= limit) || (stop && stop())) break;
  }
  exit(0);
  wait(QDeadlineTimer(kGraceWait));
  if (!Filename.isEmpty()) QFile::remove(Filename);
  return false;
}

QNetworkRequest TFileDownloader::MakeRequest(const QUrl& url, bool sameOrigin,
                                             bool withBody) const {
  QNetworkRequest request(url);
  // Each header only when its field is set, as Latin-1 (other characters become "?").
  // Another origin reached by a redirect gets neither the Host nor the Authorization
  // meant for the first, and a redirect that drops the body drops its Content-Type.
  const struct {
    const char* name;
    const QString& value;
    bool sent;
  } headers[] = {{"User-Agent", UserAgent, true},
                 {"Host", Host, sameOrigin},
                 {"Content-Type", ContentType, withBody},
                 {"Referer", Referer, true},
                 {"Authorization", Authorization, sameOrigin}};
  for (const auto& header : headers)
    if (header.sent && !header.value.isEmpty())
      request.setRawHeader(header.name, header.value.toLatin1());
  // Redirects are followed here, by Follow: the network layer's own following would
  // carry the Authorization header to any host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  return request;
}

void TFileDownloader::run() {
  Success.store(false, std::memory_order_release);
  m_nRedirects = 0;
  // A manager of this run only, in this thread; it takes the process-wide proxy.
  QNetworkAccessManager manager;
  connect(&manager, &QNetworkAccessManager::finished, this, &TFileDownloader::GetReply,
          Qt::DirectConnection);
  connect(&manager, &QNetworkAccessManager::authenticationRequired, this,
          &TFileDownloader::SetAuthentication, Qt::DirectConnection);
  const QNetworkRequest request = MakeRequest(QUrl(Url, QUrl::TolerantMode), true, true);
  if (PostData.isEmpty())
    manager.get(request);
  else
    manager.post(request, PostData);
  exec();
  // An abandoned reply is aborted with the manager and must not reach GetReply.
  manager.disconnect(this);
}

void TFileDownloader::GetReply(QNetworkReply* reply) {
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool redirect = status >= 300 && status <= 399;
  if (reply->error() == QNetworkReply::NoError) {
    if (redirect && Follow(reply, status)) {
      reply->deleteLater();
      return;  // the next reply of the run comes to GetReply again
    }
    // A redirect that cannot be followed fails: its page is not the answer.
    if (!redirect) Store(reply->readAll());
  }
  reply->close();
  quit();
}

bool TFileDownloader::Follow(QNetworkReply* reply, int status) {
  if (m_nRedirects >= kMaxRedirects) return false;
  const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
  if (location.isEmpty()) return false;
  const QUrl from = reply->url();
  const QUrl to = from.resolved(location);
  const QString scheme = to.scheme().toLower();
  if (!to.isValid() || (scheme != "http" && scheme != "https")) return false;
  // Never from HTTPS down to HTTP.
  if (from.scheme().compare("https", Qt::CaseInsensitive) == 0 && scheme != "https") return false;
  m_nRedirects++;
  // 307 and 308 repeat the request as it was; the others continue with a GET.
  const bool withBody = (status == 307 || status == 308) && !PostData.isEmpty();
  const QNetworkRequest request =
      MakeRequest(to, SameOrigin(to, QUrl(Url, QUrl::TolerantMode)), withBody);
  if (withBody)
    reply->manager()->post(request, PostData);
  else
    reply->manager()->get(request);
  return true;
}

void TFileDownloader::Store(const QByteArray& body) {
  // The body goes to a file beside the target that replaces it only when the run
  // still counts: an abandoned run leaves the target as it was.
  std::unique_ptr<QSaveFile> file;
  if (!Filename.isEmpty()) {
    file = std::make_unique<QSaveFile>(Filename);
    if (file->open(QIODevice::WriteOnly))
      file->write(body);
    else
      file.reset();  // a target that cannot be written: the body stays in ReplyData
  }
  QMutexLocker lock(&m_Commit);
  if (m_bAbandoned) return;
  if (file) file->commit();
  ReplyData = body;
  Success.store(true, std::memory_order_release);
}

void TFileDownloader::SetAuthentication(QNetworkReply* reply, QAuthenticator* authenticator) {
  // Credentials answer only the origin that was asked for, and only over HTTPS: a
  // challenge over plain HTTP would get the password in clear, and one from the far
  // end of a redirect is another server's. Unanswered, the reply fails.
  const QUrl asked(Url, QUrl::TolerantMode);
  const QUrl challenger = reply->url();
  if (challenger.scheme().compare("https", Qt::CaseInsensitive) != 0) return;
  if (!SameOrigin(asked, challenger)) return;
  authenticator->setUser(User);
  authenticator->setPassword(Password);
}
