#include "TFilePrompter.h"

#include <QFileDialog>

namespace {

// Borrowed: the object must outlive its use here, so reset the pointer to null before destroying
// it.
TFilePrompter* g_ReplacedPrompter = nullptr;

}  // namespace

TFilePrompter::~TFilePrompter() = default;

QStringList TFilePrompter::OpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter) {
  return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString TFilePrompter::OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString TFilePrompter::SaveFile(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QStringList TScriptedFilePrompter::Next(Kind kind, const QString& caption, const QString& folder,
                                        const QString& filter) {
  // Recorded before the queue is looked at, so a question that finds no answer is still logged.
  m_Questions.push_back({kind, caption, folder, filter});
  if (m_Answers.empty()) return QStringList();
  QStringList answer = m_Answers.front();
  // An answer is not tied to a kind; whichever question comes next uses it up.
  m_Answers.pop_front();
  return answer;
}

QStringList TScriptedFilePrompter::OpenFiles(QWidget*, const QString& caption,
                                             const QString& folder, const QString& filter) {
  return Next(Kind::OpenFiles, caption, folder, filter);
}

QString TScriptedFilePrompter::OpenFile(QWidget*, const QString& caption, const QString& folder,
                                        const QString& filter) {
  const QStringList answer = Next(Kind::OpenFile, caption, folder, filter);
  return answer.isEmpty() ? QString() : answer.front();
}

QString TScriptedFilePrompter::SaveFile(QWidget*, const QString& caption, const QString& folder,
                                        const QString& filter) {
  const QStringList answer = Next(Kind::SaveFile, caption, folder, filter);
  return answer.isEmpty() ? QString() : answer.front();
}

TFilePrompter& AppFilePrompter() {
  static TFilePrompter dialogs;
  return g_ReplacedPrompter != nullptr ? *g_ReplacedPrompter : dialogs;
}

void SetAppFilePrompter(TFilePrompter* prompter) { g_ReplacedPrompter = prompter; }
