/*
 * Turns asynchronous keychain jobs into blocking calls. Read, Write and Remove each build a job,
 * pass it to RunJob, which waits in a local event loop, and turn the outcome into a result and an
 * error text. After Done the calling method owns the job and deletes it; after TimedOut the job
 * deletes itself and the caller must leave it alone. AppCredentialStore hands out this store or
 * the replacement set in its place.
 */
#include "TKeychainStore.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QString>
#include <QTimer>

namespace {

enum class JobEnd { Done, TimedOut };

// Starts the job and waits until it finishes or the time is up. A job that is still
// running then cannot be deleted under the keyring's callbacks: it is left to delete
// itself whenever it ends.
JobEnd RunJob(QKeychain::Job* job, int timeoutMs) {
  bool finished = false;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
    finished = true;
    loop.quit();
  });
  // The job has to outlive its finished signal, because the caller still reads its error and data.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->start();
  // The job may finish inside start(). Quitting a loop that is not running yet has no effect, so
  // entering it then would wait out the whole timeout.
  if (!finished) {
    timer.start(timeoutMs);
    // Only user input is held back: timers and other events still run, so other code of this
    // thread can be entered during the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!finished) {
    // The lambda refers to locals of this call, so a job that ends later must not reach it.
    QObject::disconnect(job, nullptr, &loop, nullptr);
    job->setAutoDelete(true);
    return JobEnd::TimedOut;
  }
  return JobEnd::Done;
}

// The job's failure for the log, after the entry's name. QtKeychain's messages name
// the backend's trouble, never the data of the job.
std::string Failure(const char* what, const std::string& entry, QKeychain::Job* job, JobEnd end) {
  std::string text = std::string(what) + " " + entry + " : ";
  if (end == JobEnd::TimedOut) return text + "le trousseau ne r\xE9pond pas";
  return text + job->errorString().toLatin1().toStdString();
}

template <class Job>
Job* NewJob(const std::string& service, const std::string& key) {
  Job* job = new Job(QString::fromStdString(service));
  job->setKey(QString::fromStdString(key));
  return job;
}

}  // namespace

XSecretStatus TKeychainStore::Read(const std::string& service, const std::string& key,
                                   std::string& secret) {
  secret.clear();
  auto* job = NewJob<QKeychain::ReadPasswordJob>(service, key);
  const JobEnd end = RunJob(job, TimeoutMs);
  if (end == JobEnd::TimedOut) {
    SetLastError(Failure("Lecture", EntryName(service, key), job, end));
    return XSecretStatus::Unavailable;
  }
  // Errors other than EntryNotFound keep this value, so a refused access is not mistaken for a
  // missing entry.
  XSecretStatus status = XSecretStatus::Unavailable;
  switch (job->error()) {
    case QKeychain::NoError:
      secret = job->textData().toStdString();
      status = XSecretStatus::Found;
      SetLastError("");
      break;
    case QKeychain::EntryNotFound:
      status = XSecretStatus::Absent;
      SetLastError("");
      break;
    default:
      SetLastError(Failure("Lecture", EntryName(service, key), job, end));
      break;
  }
  delete job;
  return status;
}

bool TKeychainStore::Write(const std::string& service, const std::string& key,
                           const std::string& secret) {
  auto* job = NewJob<QKeychain::WritePasswordJob>(service, key);
  job->setTextData(QString::fromStdString(secret));
  const JobEnd end = RunJob(job, TimeoutMs);
  // "Écriture" in Latin-1.
  const char* const writing =
      "\xC9"
      "criture";
  if (end == JobEnd::TimedOut) {
    SetLastError(Failure(writing, EntryName(service, key), job, end));
    return false;
  }
  const bool ok = job->error() == QKeychain::NoError;
  // The job's message is read here, so the delete has to come after.
  SetLastError(ok ? std::string() : Failure(writing, EntryName(service, key), job, end));
  delete job;
  return ok;
}

bool TKeychainStore::Remove(const std::string& service, const std::string& key) {
  auto* job = NewJob<QKeychain::DeletePasswordJob>(service, key);
  const JobEnd end = RunJob(job, TimeoutMs);
  if (end == JobEnd::TimedOut) {
    SetLastError(Failure("Suppression", EntryName(service, key), job, end));
    return false;
  }
  // Removing what is not there leaves the store as asked.
  const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
  SetLastError(ok ? std::string() : Failure("Suppression", EntryName(service, key), job, end));
  delete job;
  return ok;
}

namespace {

XCredentialStore* g_ReplacedStore = nullptr;

}  // namespace

XCredentialStore& AppCredentialStore() {
  // Built on the first call even while a replacement is set; passing null later brings back this
  // same object, with its TimeoutMs.
  static TKeychainStore keyring;
  return g_ReplacedStore != nullptr ? *g_ReplacedStore : keyring;
}

void SetAppCredentialStore(XCredentialStore* store) { g_ReplacedStore = store; }
