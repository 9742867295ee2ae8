// The program's one HTTP and HTTPS client. A downloader is a thread that carries one
// request per start: it builds the request from its public fields, sends it with a
// network access manager of its own, keeps the answer in ReplyData and, when asked,
// writes it to Filename, then ends. The thread that owns it (the GUI thread, or a
// render thread for the web layers) starts it and waits for it with WaitFor, then
// reads Success, ReplyData and the file.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QAuthenticator;
class QNetworkReply;
class QNetworkRequest;
class QUrl;

class TFileDownloader : public QThread {
  Q_OBJECT

 public:
  // Every caller passes no parent: the owner holds the object itself.
  explicit TFileDownloader(QObject* parent = nullptr);
  // A downloader destroyed while it runs abandons its request and waits for the
  // thread to end, so that the thread object never outlives its thread.
  ~TFileDownloader() override;

  // Called before every start: the address, the file that receives the body (empty:
  // the body stays in ReplyData only), and Success cleared. The headers, the user and
  // PostData keep the values a previous request left. A run that is still ending is
  // abandoned and waited for first.
  void SetUrl(const QString& url, const QString& filename);
  void SetUser(const QString& user, const QString& password);

  // Abandons the running request, then ends the thread's event loop. This hides
  // QThread::exit so that an owner's exit(0) always abandons: once it returns, the
  // run stores nothing more (no ReplyData, no file, Success stays false). An exit
  // asked for before the event loop has begun ends it as soon as it begins.
  void exit(int returnCode = 0);

  // The owners' wait, without processing events: sleeps in steps of at most 20 ms
  // until the thread has ended, `limit` milliseconds have passed (a negative limit
  // waits for the end), or `stop` (when given) returns true. A run cut short is
  // abandoned (exit), given at most 5000 ms more to end, and its target file is
  // deleted. Returns whether the run ended with Success.
  bool WaitFor(int limit, const std::function<bool()>& stop = {});

  static constexpr int kWaitStep = 20;     // milliseconds between two looks
  static constexpr int kGraceWait = 5000;  // milliseconds given to an abandoned run
  static constexpr int kMaxRedirects = 5;  // redirects followed before the reply fails
  static const char* const kDefaultUserAgent;

  // True once a reply has arrived without error and its body has been stored;
  // cleared by SetUrl and at the start of every run. Written with release and read
  // with acquire ordering, so a polling owner that sees it true sees the whole body.
  std::atomic<bool> Success{false};
  QString Url;
  QString Filename;
  QString User;      // given to a Basic or other challenge of Url's own origin, over HTTPS
  QString Password;  // never logged
  QString UserAgent;
  QString Host;           // "Host" header, when not empty
  QString ContentType;    // "Content-Type" header, when not empty
  QString Referer;        // "Referer" header, when not empty
  QString Authorization;  // "Authorization" header, when not empty (never logged)
  QByteArray PostData;    // not empty: the request is a POST of these bytes
  QByteArray ReplyData;   // body of the last reply that arrived without error

 public slots:
  // Connected by run to the manager's finished signal, in the download thread.
  void GetReply(QNetworkReply* reply);
  // Connected by run to the manager's authenticationRequired signal.
  void SetAuthentication(QNetworkReply* reply, QAuthenticator* authenticator);

 protected:
  void run() override;

 private:
  // The request for a URL: the first one of a run (sameOrigin and withBody true) or one
  // that a redirect leads to.
  QNetworkRequest MakeRequest(const QUrl& url, bool sameOrigin, bool withBody) const;
  // Sends the request that a redirect answer asks for; false when it must not be
  // followed (too many, no target, towards plain HTTP from HTTPS, not HTTP at all).
  bool Follow(QNetworkReply* reply, int status);
  // Stores a complete body unless the run was abandoned meanwhile.
  void Store(const QByteArray& body);

  // Decides, with exit, whether a run still stores its result: exit sets the flag
  // under it, and Store commits the file, ReplyData and Success under it.
  QMutex m_Commit;
  bool m_bAbandoned = false;
  int m_nRedirects = 0;  // redirects followed in the current run
};
