// The file questions of the program: open several files, open one, save one. Every
// command that asks the user for a file name goes through AppFilePrompter(), so that a
// test can put a scripted prompter in its place and answer without a dialog, as
// TFileTool::FolderDialog lets it answer the folder question.
//
// TFilePrompter itself shows the toolkit's file dialogs. TScriptedFilePrompter answers
// from a queue and records what each question showed (kind, caption, start folder,
// filter); an empty queue answers as a cancelled dialog does.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

class TFilePrompter {
 public:
  TFilePrompter() = default;
  virtual ~TFilePrompter();
  TFilePrompter(const TFilePrompter&) = delete;
  TFilePrompter& operator=(const TFilePrompter&) = delete;

  // Each question names the dialog's parent, caption, start folder (or file) and the
  // filter ("Name (*.ext);;..."). The answers are absolute paths; an empty list or an
  // empty text means the user cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter);
  virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter);
  virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter);
};

class TScriptedFilePrompter : public TFilePrompter {
 public:
  enum class Kind { OpenFiles, OpenFile, SaveFile };
  struct Question {
    Kind kind;
    QString caption, folder, filter;
  };

  // The answer of the next question: for OpenFile and SaveFile the first path only
  // (none: cancelled); for OpenFiles all of them.
  void Answer(const QStringList& paths) { m_Answers.push_back(paths); }
  void Answer(const QString& path) {
    m_Answers.push_back(path.isEmpty() ? QStringList() : QStringList{path});
  }

  QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter) override;
  QString OpenFile(QWidget* parent, const QString& caption, const QString& folder,
                   const QString& filter) override;
  QString SaveFile(QWidget* parent, const QString& caption, const QString& folder,
                   const QString& filter) override;

  // The questions asked, in order.
  const std::vector<Question>& Questions() const { return m_Questions; }
  // Answers armed and not asked for yet.
  size_t Pending() const { return m_Answers.size(); }

 private:
  QStringList Next(Kind kind, const QString& caption, const QString& folder, const QString& filter);

  std::deque<QStringList> m_Answers;
  std::vector<Question> m_Questions;
};

// The prompter of the program: a TFilePrompter unless SetAppFilePrompter put another in
// its place. GUI thread only.
TFilePrompter& AppFilePrompter();
// Replaces the program's prompter (not owned; null restores the dialogs).
void SetAppFilePrompter(TFilePrompter* prompter);
