/*
 * Runs a child process to its end, blocking the caller, unless a hook takes the call.
 */
#include "TToolRunner.h"

#include <QProcess>

bool (*TToolRunner::Hook)(const QString&, const QStringList&) = nullptr;

bool TToolRunner::Run(const QString& program, const QStringList& arguments) {
  return Hook ? Hook(program, arguments) : Execute(program, arguments);
}

bool TToolRunner::Execute(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(-1)) return false;
  // The -1 lifts Qt's default limit of 30 seconds.
  process.waitForFinished(-1);
  // The exit code means nothing after a crash, hence both tests.
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
