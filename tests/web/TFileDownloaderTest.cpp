// The download thread against the tests' local HTTP/HTTPS server: the requests it
// sends, the bodies and files it keeps or leaves alone, certificates, waits and
// time-outs, redirects and credentials, and many downloads at once.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <memory>
#include <thread>

#include "WebTestTools.h"

using namespace wtest;

namespace {

constexpr size_t kBigSize = 5 * 1024 * 1024;
// Twice the 524288 bytes that /half and /stall send, so those answers break off exactly in the
// middle.
constexpr size_t kMegaSize = 1024 * 1024;
constexpr size_t kTileSize = 64 * 1024;
constexpr int kTiles = 100;

// HTTPS ports of the suite's server, by certificate.
enum Tls : size_t { kTrusted, kOtherAddress, kExpired, kSelfSigned, kUnknownAuthority, kTrusted2 };

// The same relative name serves as the file under the server's folder, the route and the end of
// the URL.
std::string Tile(int i) { return "tiles/" + std::to_string(i) + ".bin"; }

// User and system time of the whole process, so the download thread counts as well as the thread
// that waits. Only the difference between two calls means anything.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One server serves the whole suite and its request log is never cleared here. A test therefore
// uses a path of its own, or counts the requests before it starts and looks for the increase.
class DownloaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One HTTPS server for each certificate, in the order of the Tls values, which are used as
    // indexes. The two "localhost" entries are kTrusted and kTrusted2; the second is the "server":
    // 5 of the routes and serves as another origin.
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{
        "localhost", "ip2", "expired", "selfsigned", "unknown", "localhost"});
    const std::string& root = server_->Folder();
    vtest::WriteFile(root + "/big.bin", Pattern(kBigSize, 1));
    vtest::WriteFile(root + "/mega.bin", Pattern(kMegaSize, 2));
    QDir().mkpath(Q(root + "/tiles"));
    std::string routes = R"([
      {"path": "/echo*", "body": "echo"},
      {"path": "/big", "file": "big.bin"},
      {"path": "/notfound", "status": 404, "body": "missing"},
      {"path": "/error", "status": 500, "body": "broken"},
      {"path": "/half", "file": "mega.bin", "stall": {"send": 524288, "seconds": 0}},
      {"path": "/stall", "file": "mega.bin", "stall": {"send": 524288, "seconds": 3}},
      {"path": "/silent", "silent": true},
      {"path": "/fast", "body": "fast answer"},
      {"path": "/moved", "redirect": "/echo/moved"},
      {"path": "/movedpost", "redirect": "/echo/movedpost"},
      {"path": "/movedauth", "redirect": "/echo/movedauth"},
      {"path": "/moved307", "status": 307, "redirect": "/echo/moved307"},
      {"path": "/down", "redirect": "/echo/down", "scheme": "http"},
      {"path": "/r1", "redirect": "/r2"}, {"path": "/r2", "redirect": "/r3"},
      {"path": "/r3", "redirect": "/r4"}, {"path": "/r4", "redirect": "/r5"},
      {"path": "/r5", "redirect": "/r6"}, {"path": "/r6", "redirect": "/echo/chain"},
      {"path": "/choices", "status": 300, "body": "pick one"},
      {"path": "/basic", "basic": {"user": "u", "password": "p w"}, "body": "secret"},
      {"path": "/away", "redirect": "/echo/away", "scheme": "https", "server": 5},
      {"path": "/awayauth", "basic": {"user": "u", "password": "p w"},
       "redirect": "/echo/awayauth", "scheme": "https", "server": 5})";
    for (int i = 0; i < kTiles; i++) {
      vtest::WriteFile(root + "/" + Tile(i), Pattern(kTileSize, 100 + i));
      // Each route adds its own leading comma, as the fixed list above ends without one; the
      // bracket is closed after the loop.
      routes += ",\n{\"path\": \"/" + Tile(i) + "\", \"file\": \"" + Tile(i) + "\"}";
    }
    routes += "]";
    // The result is only kept here. SetUp tests it before each test, so a server that didn't start
    // fails them all with its own error text.
    started_ = server_->Start(routes, root);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override { ASSERT_TRUE(started_) << server_->Error(); }

  static vtest::WebServer& Server() { return *server_; }
  static std::string Http(const std::string& path) { return server_->HttpUrl(path); }
  static std::string Https(const std::string& path, size_t server = kTrusted) {
    return server_->HttpsUrl(path, server);
  }
  // The one logged request for a path (a test failure when there is not exactly one).
  static vtest::WebRequest Only(const std::string& path) {
    // The log covers the whole suite, so this suits paths that are fetched once. With no request
    // it returns an empty one, so the caller's checks fail without a crash.
    auto requests = server_->Requests(path);
    EXPECT_EQ(requests.size(), 1u) << path;
    return requests.empty() ? vtest::WebRequest() : requests.front();
  }
  // Waits until the server has logged `count` requests for the path (10 s at most).
  static bool Reached(const std::string& path, size_t count = 1) {
    QElapsedTimer clock;
    clock.start();
    // The count is a total since the suite began. For a shared path such as /silent, pass the
    // earlier number plus one.
    while (server_->Requests(path).size() < count) {
      if (clock.elapsed() > 10000) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // A new folder for each test, because the framework builds a new fixture object each time. Cases
  // in a loop inside one test share it.
  vtest::TempDir dir_;

 private:
  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
};

std::unique_ptr<vtest::WebServer> DownloaderTest::server_;
bool DownloaderTest::started_ = false;

// ---- Requests, as the server logged them ----

TEST_F(DownloaderTest, EmptyPostDataGivesAPlainGetWithTheDefaultAgent) {
  TFileDownloader downloader;
  EXPECT_FALSE(downloader.Success);
  ASSERT_TRUE(Fetch(downloader, Http("/echo/get")));
  const auto request = Only("/echo/get");
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.Header("User-Agent"), TFileDownloader::kDefaultUserAgent);
  // Properties left empty must not go out as empty headers.
  for (const char* absent : {"Content-Type", "Referer", "Authorization"})
    EXPECT_FALSE(request.HasHeader(absent)) << absent;
  EXPECT_EQ(request.body, "");
}

TEST_F(DownloaderTest, PostDataIsSentAsItsExactBytesWithItsContentType) {
  TFileDownloader downloader;
  // The percent signs would show any second encoding or decoding of the body.
  downloader.PostData = "a=1&b=%C3%A9";
  downloader.ContentType = "application/x-www-form-urlencoded";
  ASSERT_TRUE(Fetch(downloader, Http("/echo/post")));
  const auto request = Only("/echo/post");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "a=1&b=%C3%A9");
  EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(DownloaderTest, HeaderValuesAreSentAsLatin1) {
  TFileDownloader downloader;
  downloader.UserAgent = QString::fromUtf8("Velmor \xC3\xA9 \xE2\x82\xAC");  // é and €
  ASSERT_TRUE(Fetch(downloader, Http("/echo/latin1")));
  // The e acute fits in one Latin-1 byte, E9. The euro sign has none there and is sent as "?".
  EXPECT_EQ(Only("/echo/latin1").Header("User-Agent"), "Velmor \xE9 ?");
}

TEST_F(DownloaderTest, AReusedDownloaderKeepsItsHeadersAndPostData) {
  TFileDownloader downloader;
  downloader.UserAgent = "agent/1";
  downloader.Referer = "http://127.0.0.1/page";
  downloader.ContentType = "text/plain";
  downloader.Authorization = "Bearer token";
  downloader.PostData = "body";
  downloader.SetUser("u", "p");
  ASSERT_TRUE(Fetch(downloader, Http("/echo/first")));
  // Only the address changes and the file name is empty. Everything else the second request sends
  // must come from what was set before the first.
  downloader.SetUrl(Q(Http("/echo/second")), {});
  EXPECT_FALSE(downloader.Success) << "SetUrl clears the previous result";
  downloader.start();
  ASSERT_TRUE(downloader.WaitFor(20000));
  const auto first = Only("/echo/first"), second = Only("/echo/second");
  for (const char* name : {"User-Agent", "Referer", "Content-Type", "Authorization"}) {
    // Tested first, because two missing headers would also compare as equal.
    EXPECT_FALSE(second.Header(name).empty()) << name;
    EXPECT_EQ(second.Header(name), first.Header(name)) << name;
  }
  EXPECT_EQ(second.method, "POST");
  EXPECT_EQ(second.body, "body");
  // No server asked for credentials here, so they can't be seen in the log and are checked on the
  // object.
  EXPECT_EQ(downloader.User, "u");
  EXPECT_EQ(downloader.Password, "p");
}

// ---- Bodies and files ----

TEST_F(DownloaderTest, ABinaryBodyReachesTheFileAndReplyDataWhole) {
  TFileDownloader downloader;
  const std::string target = dir_.File("big.bin");
  ASSERT_TRUE(Fetch(downloader, Http("/big"), target));
  EXPECT_TRUE(CmpEqual(target, Server().Folder() + "/big.bin"));
  ASSERT_EQ(size_t(downloader.ReplyData.size()), kBigSize);
  // EXPECT_TRUE on the comparison, so that a failure doesn't print 5 MiB of binary data.
  EXPECT_TRUE(downloader.ReplyData.toStdString() == Pattern(kBigSize, 1));
  EXPECT_EQ(Entries(dir_.Path()), QStringList{"big.bin"}) << "no file left beside the target";
}

TEST_F(DownloaderTest, AnEmptyFilenameWritesNothing) {
  // An empty name could end up as a file in the current folder, so the listing is compared before
  // and after.
  const QStringList here = Entries(QDir::currentPath().toStdString());
  TFileDownloader downloader;
  ASSERT_TRUE(Fetch(downloader, Http("/fast"), {}));
  EXPECT_EQ(downloader.ReplyData, "fast answer");
  EXPECT_EQ(Entries(QDir::currentPath().toStdString()), here);
}

// Results change only when a run succeeds. Each case starts from a successful reply and an
// existing target file, and after the failure both must be as they were, with no partial file next
// to the target.
TEST_F(DownloaderTest, AFailedOrAbandonedReplyLeavesEveryResultAsItWas) {
  // A port that nothing listens on any more.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // Read before close(), since a server that no longer listens reports port 0.
  const int refused = closed.serverPort();
  closed.close();
  const struct {
    const char* name;
    std::string url;
    bool abandon;
  } cases[] = {
      {"404", Http("/notfound"), false},
      {"500", Http("/error"), false},
      {"refused port", "http://127.0.0.1:" + std::to_string(refused) + "/x", false},
      {"closed mid-body", Http("/half"), false},
      {"abandoned by exit(0)", Http("/silent"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::TempDir dir;
    const std::string target = dir.File("target.bin");
    ASSERT_TRUE(vtest::WriteFile(target, "previous content"));
    TFileDownloader downloader;
    // Also turns Success to true, so the false expected below really comes from the failed run.
    ASSERT_TRUE(Fetch(downloader, Http("/echo/before")));  // ReplyData of an earlier reply
    // Other tests ask for /silent too, so only the increase shows that this run's request has
    // arrived.
    const size_t before = Server().Requests("/silent").size();
    downloader.SetUrl(Q(c.url), Q(target));
    downloader.start();
    if (c.abandon) {
      ASSERT_TRUE(Reached("/silent", before + 1));
      // Called once the server has the request, so the run is given up while it waits for the
      // answer. Exit code 0 must not be taken for a success.
      downloader.exit(0);
      EXPECT_TRUE(downloader.wait(5000));
    } else {
      EXPECT_FALSE(downloader.WaitFor(20000));
    }
    EXPECT_FALSE(downloader.Success);
    EXPECT_EQ(downloader.ReplyData, "echo");
    EXPECT_EQ(vtest::ReadFile(target), "previous content");
    EXPECT_EQ(Entries(dir.Path()), QStringList{"target.bin"});
  }
}

// Failing to write the file is not a failed download: the fetch still succeeds and the body is in
// ReplyData. The missing folders are not created.
TEST_F(DownloaderTest, ATargetThatCannotBeWrittenStillGivesTheBody) {
  TFileDownloader downloader;
  const std::string target = dir_.File("missing/folder/file.bin");
  EXPECT_TRUE(Fetch(downloader, Http("/fast"), target));
  EXPECT_EQ(downloader.ReplyData, "fast answer");
  EXPECT_TRUE(Entries(dir_.Path()).isEmpty());
}

// ---- Certificates ----

TEST_F(DownloaderTest, OnlyAValidCertificateForTheAddressIsAccepted) {
  // A refused certificate must leave nothing behind: no success, no body and no file.
  const struct {
    const char* name;
    Tls server;
    bool accepted;
  } cases[] = {
      {"the authority's, for 127.0.0.1", kTrusted, true},
      {"the authority's, for 127.0.0.2 only", kOtherAddress, false},
      {"expired", kExpired, false},
      {"self-signed", kSelfSigned, false},
      {"from an unknown authority", kUnknownAuthority, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileDownloader downloader;
    const std::string target = dir_.File("answer.txt");
    // All cases share one folder, and the accepted answer would otherwise still be there when the
    // refused ones are checked.
    QFile::remove(Q(target));
    EXPECT_EQ(Fetch(downloader, Https("/fast", c.server), target), c.accepted);
    EXPECT_EQ(downloader.Success, c.accepted);
    // The downloader is new in each case, so a refused one has no earlier body to keep.
    EXPECT_EQ(downloader.ReplyData, c.accepted ? "fast answer" : "");
    EXPECT_EQ(QFile::exists(Q(target)), c.accepted);
  }
}

// ---- Waits and time-outs ----

TEST_F(DownloaderTest, ATimedOutRunEndsWithNoFileAndTheDownloaderServesAgain) {
  // One answer stops in the middle of its body, the other never begins.
  const char* routes[] = {"/stall", "/silent"};
  // The downloaders and folders outlive the first loop, so that the second can see whether
  // anything arrived late.
  TFileDownloader downloaders[2];
  vtest::TempDir dirs[2];
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(routes[i]);
    const std::string target = dirs[i].File("answer.bin");
    QElapsedTimer clock;
    clock.start();
    downloaders[i].SetUrl(Q(Http(routes[i])), Q(target));
    downloaders[i].start();
    EXPECT_FALSE(downloaders[i].WaitFor(500));
    // Ended by the time-out, well before the stalled answer would end (3 s).
    EXPECT_LT(clock.elapsed(), 2500);
    // When WaitFor gives up on time, it has already ended the thread before it returns. That is
    // what makes the downloader free for another run.
    EXPECT_FALSE(downloaders[i].isRunning());
    EXPECT_FALSE(QFile::exists(Q(target)));
    EXPECT_TRUE(Entries(dirs[i].Path()).isEmpty());
  }
  // The stalled answer ends on the server's side meanwhile: nothing arrives late.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(routes[i]);
    EXPECT_TRUE(Entries(dirs[i].Path()).isEmpty());
    EXPECT_FALSE(downloaders[i].Success);
    EXPECT_TRUE(downloaders[i].ReplyData.isEmpty());
    // The same object is used again, which shows that a timed-out run leaves no state that blocks
    // the next one.
    ASSERT_TRUE(Fetch(downloaders[i], Http("/fast"), dirs[i].File("fast.txt")));
    EXPECT_EQ(downloaders[i].ReplyData, "fast answer");
    EXPECT_EQ(vtest::ReadFile(dirs[i].File("fast.txt")), "fast answer");
  }
}

TEST_F(DownloaderTest, ExitAndTheStopTestEndARunPromptly) {
  TFileDownloader downloader;
  // An exit asked for before the event loop has begun ends it as soon as it begins.
  downloader.SetUrl(Q(Http("/silent")), {});
  downloader.start();
  downloader.exit(0);
  EXPECT_TRUE(downloader.wait(2000));
  // The run ended in order, yet without a reply, so it isn't a success.
  EXPECT_FALSE(downloader.Success);

  // The caller's stop test ends the wait long before the limit.
  QElapsedTimer clock;
  clock.start();
  downloader.SetUrl(Q(Http("/silent")), {});
  downloader.start();
  // The function is tested again and again during the wait. Once it returns true, after about 200
  // ms, WaitFor ends the run and returns false, just as for a time-out.
  EXPECT_FALSE(downloader.WaitFor(20000, [&] { return clock.elapsed() > 200; }));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(downloader.isRunning());

  // SetUrl right after an exit waits for the ending run, then the next one works.
  downloader.SetUrl(Q(Http("/silent")), {});
  downloader.start();
  downloader.exit(0);
  // Without that wait the new start would be lost, because start() does nothing on a thread that
  // is still running.
  EXPECT_TRUE(Fetch(downloader, Http("/fast")));
  EXPECT_EQ(downloader.ReplyData, "fast answer");
}

// Qt aborts the program when a QThread object is destroyed while its thread runs, so the
// destructor has to end the run and wait for it. Two moments are tried: just after the start, and
// once the server holds the request.
TEST_F(DownloaderTest, DestroyingARunningDownloaderDoesNotAbort) {
  const size_t before = Server().Requests("/silent").size();
  auto early = std::make_unique<TFileDownloader>();
  early->SetUrl(Q(Http("/silent")), {});
  early->start();
  early.reset();  // before its request has left
  auto late = std::make_unique<TFileDownloader>();
  late->SetUrl(Q(Http("/silent")), Q(dir_.File("never.bin")));
  late->start();
  ASSERT_TRUE(Reached("/silent", before + 1));
  late.reset();  // while it waits for the answer
  EXPECT_TRUE(Entries(dir_.Path()).isEmpty());
}

TEST_F(DownloaderTest, WaitingCostsAlmostNoProcessorTime) {
  TFileDownloader downloader;
  downloader.SetUrl(Q(Http("/silent")), {});
  downloader.start();
  const double before = CpuSeconds();
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(downloader.WaitFor(3000));
  EXPECT_GE(clock.elapsed(), 3000);
  // A loop that polled without sleeping would use about 3 s of processor time in this wait; 0.3 s
  // leaves room for ordinary wake-ups.
  EXPECT_LT(CpuSeconds() - before, 0.3);
}

// ---- Redirects and credentials ----

TEST_F(DownloaderTest, RedirectsAreFollowedAFewStepsNeverDownToPlainHttp) {
  const struct {
    const char* name;
    std::string url;
    bool ok;
  } cases[] = {
      {"302 to the same origin", Http("/moved"), true},
      {"five redirects", Http("/r2"), true},
      {"six redirects", Http("/r1"), false},
      {"HTTPS to HTTP", Https("/down"), false},
      {"3xx without a target", Http("/choices"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileDownloader downloader;
    const std::string target = dir_.File("answer.txt");
    // The cases share the folder, so an answer from an earlier success must not be read as this
    // one's.
    QFile::remove(Q(target));
    EXPECT_EQ(Fetch(downloader, c.url, target), c.ok);
    EXPECT_EQ(downloader.ReplyData, c.ok ? "echo" : "");
    EXPECT_EQ(vtest::ReadFile(target), c.ok ? "echo" : "");
  }
  // The refusal comes before the next request: the plain HTTP address was never contacted.
  EXPECT_TRUE(Server().Requests("/echo/down").empty());
}

TEST_F(DownloaderTest, A307RepeatsThePostAndOtherRedirectsContinueWithAGet) {
  TFileDownloader downloader;
  downloader.PostData = "q=1";
  downloader.ContentType = "application/x-www-form-urlencoded";
  ASSERT_TRUE(Fetch(downloader, Http("/moved307")));
  // The downloader still holds its PostData, so this one also starts as a POST. It is the redirect
  // that turns it into a GET.
  ASSERT_TRUE(Fetch(downloader, Http("/movedpost")));
  const auto kept = Only("/echo/moved307"), dropped = Only("/echo/movedpost");
  EXPECT_EQ(kept.method, "POST");
  EXPECT_EQ(kept.body, "q=1");
  EXPECT_EQ(kept.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(dropped.method, "GET");
  EXPECT_EQ(dropped.body, "");
  // The type described the body, so it has to go with it.
  EXPECT_FALSE(dropped.HasHeader("Content-Type"));
}

TEST_F(DownloaderTest, CredentialsAnswerABasicChallengeOverHttps) {
  TFileDownloader downloader;
  downloader.SetUser("u", "p w");
  const size_t before = Server().Requests("/basic").size();
  ASSERT_TRUE(Fetch(downloader, Https("/basic")));
  EXPECT_EQ(downloader.ReplyData, "secret");
  const auto requests = Server().Requests("/basic");
  // Others may have used /basic, and one fetch may take two requests, the first answered by the
  // challenge. So the last one is examined instead of asking for exactly one.
  ASSERT_GT(requests.size(), before);
  // Base64 of "u:p w", the user and the password joined by a colon.
  EXPECT_EQ(requests.back().Header("Authorization"), "Basic dTpwIHc=");
}

TEST_F(DownloaderTest, RefusedOrWithheldCredentialsFail) {
  const struct {
    const char* name;
    const char* user;
    const char* password;
    bool https;
  } cases[] = {
      {"wrong password", "u", "pw", true},
      {"empty user", "", "", true},
      {"challenge over plain HTTP", "u", "p w", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFileDownloader downloader;
    downloader.SetUser(c.user, c.password);
    const std::string target = dir_.File("secret.txt");
    EXPECT_FALSE(Fetch(downloader, c.https ? Https("/basic") : Http("/basic"), target));
    EXPECT_TRUE(downloader.ReplyData.isEmpty());
    EXPECT_FALSE(QFile::exists(Q(target)));
  }
  // The password never went out in clear.
  for (const auto& request : Server().Requests("/basic"))
    if (request.scheme == "http") {
      // Goes through the log of the whole suite for this path, not just the requests of this test.
      EXPECT_FALSE(request.HasHeader("Authorization"));
    }
}

// Another port on the same host is already another origin. Both sources of the header are tried:
// one set by the caller and one built from the user and password after a challenge.
TEST_F(DownloaderTest, ARedirectToAnotherOriginCarriesNoAuthorization) {
  TFileDownloader withHeader;
  withHeader.Authorization = "Bearer token";
  ASSERT_TRUE(Fetch(withHeader, Https("/away")));
  ASSERT_TRUE(Fetch(withHeader, Https("/movedauth")));
  TFileDownloader withUser;
  withUser.SetUser("u", "p w");
  // The server redirects only once the credentials are accepted, so they were sent to the first
  // origin and must be absent at the second.
  ASSERT_TRUE(Fetch(withUser, Https("/awayauth")));
  EXPECT_EQ(withUser.ReplyData, "echo");

  EXPECT_EQ(Only("/echo/movedauth").Header("Authorization"), "Bearer token")
      << "the same origin keeps the caller's header";
  for (const char* path : {"/echo/away", "/echo/awayauth"}) {
    const auto request = Only(path);
    // Confirms that the request really reached the second server; otherwise the missing header
    // would prove nothing.
    EXPECT_EQ(request.port, Server().HttpsPort(kTrusted2)) << path;
    EXPECT_FALSE(request.HasHeader("Authorization")) << path;
  }
}

// ---- Many at once ----

TEST_F(DownloaderTest, AHundredDownloadsAtOnceAllSucceed) {
  std::vector<std::unique_ptr<TFileDownloader>> downloaders;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < kTiles; i++) {
    downloaders.push_back(std::make_unique<TFileDownloader>());
    // Each download has its own file, numbered like its tile, so that the comparison at the end
    // can pair them.
    downloaders.back()->SetUrl(Q(Http("/" + Tile(i))), Q(dir_.File(std::to_string(i) + ".bin")));
    downloaders.back()->start(QThread::HighPriority);
  }
  // One budget for all: a loaded machine running the sanitizer build may take seconds.
  constexpr int kBudget = 60000;
  int succeeded = 0;
  // The waits follow one another but the downloads run together, so each wait gets only what is
  // left of the budget: after 10 s, 50000 ms. The lower bound of 0 avoids a negative limit once
  // the budget is spent. Each true adds 1 to the count.
  for (auto& downloader : downloaders)
    succeeded += downloader->WaitFor(std::max<int>(0, kBudget - int(clock.elapsed())));
  EXPECT_EQ(succeeded, kTiles);
  EXPECT_LT(clock.elapsed(), kBudget);
  // Each file is compared with its own source, since a count of successes alone would not show
  // bodies swapped between threads.
  for (int i = 0; i < kTiles; i++)
    EXPECT_TRUE(CmpEqual(dir_.File(std::to_string(i) + ".bin"), Server().Folder() + "/" + Tile(i)))
        << i;
}

}  // namespace
