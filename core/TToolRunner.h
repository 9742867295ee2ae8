// Runs a command-line program (a tool of the program folder) as a child process and
// waits for it in the calling thread. The program gets its arguments as a list, never
// through a shell, so that blanks and quotes in paths stay inside their argument. The
// child's output goes to the program's own.
#pragma once

#include <QString>
#include <QStringList>

class TToolRunner {
 public:
  // Runs the program through the hook when one is set, else through Execute.
  static bool Run(const QString& program, const QStringList& arguments);
  // Starts the program and waits; true only when it started and ended normally with
  // exit code 0.
  static bool Execute(const QString& program, const QStringList& arguments);

  // For tests: called by Run in place of Execute (it may record the lists, then call
  // Execute itself). Null: Execute.
  static bool (*Hook)(const QString& program, const QStringList& arguments);
};
