/*
 * Holds static file and folder helpers over a small shared state: the two remembered folders,
 * three replaceable function pointers and the set of temporary folders made in this run. Listing,
 * counting and mirroring all go through TreeWalk, which tracks the real folders it has entered.
 * Mirroring first lists the input tree, then creates the output folders and pairs the paths by
 * index, and the folder copy works from those pairs. Temporary names share one dated stem and a
 * counter that rises until a name is free, and a created folder is registered so that it can be
 * removed later.
 */
#include "TFileTool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <cerrno>
#include <set>

QString TFileTool::LastInputFolder;
QString TFileTool::LastOutputFolder;
const char* const TFileTool::InputFolderKey = "default_folder";
const char* const TFileTool::OutputFolderKey = "default_output_folder";

namespace {

QDate Today() { return QDate::currentDate(); }

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString ShowFolderDialog(const QString& caption, const QString& folder) {
  return QFileDialog::getExistingDirectory(nullptr, caption, folder, QFileDialog::ShowDirsOnly);
}

// Folders made by CreateTempFolder during this run, the only ones RemoveFolder removes.
std::set<QString>& CreatedFolders() {
  // Entries are stored in the form CleanAbsolute gives; insertion and lookup must both use it, or
  // a folder would not be found again.
  static std::set<QString> folders;
  return folders;
}

std::string ToList(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromList(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// Absolute path without "." and ".." steps, repeated or trailing separators.
QString CleanAbsolute(const QString& path) {
  // Works on the text alone: "/a/./b//c/../d/" becomes "/a/b/d" whether or not these folders
  // exist.
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The real place of a path: the canonical form when it exists, else the clean form.
QString RealPath(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? CleanAbsolute(path) : canonical;
}

bool IsInside(const QString& path, const QString& folder) {
  // The separator keeps "/data/in2" from counting as inside "/data/in". The root already ends with
  // one. A folder is not inside itself.
  const QString prefix = folder.endsWith('/') ? folder : folder + '/';
  return path.startsWith(prefix);
}

bool FolderExists(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

// What lies at a path, links not followed: 1 an entry, 0 nothing, -1 cannot tell.
int EntryState(const QString& path) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0) return 1;
  // An error other than a missing entry, such as a refused search permission, is kept apart so
  // that the naming loops can stop on it.
  return errno == ENOENT ? 0 : -1;
}

// Walk of a folder tree in name order ignoring case. Each real folder is entered once,
// so that a link back to an ancestor cannot make the walk endless; one folder (the
// output of a mirrored tree) may be left out.
class TreeWalk {
 public:
  // Use one object for one walk: the visited set is never cleared, so a second walk from the same
  // folder would find nothing. The filter text may hold several patterns, as in "*.tif;*.jpg".
  TreeWalk(const QString& filter, const QString& excluded)
      : m_Filters(QDir::nameFiltersFromString(filter)), m_strExcluded(excluded) {}

  int Count(const QString& folder, bool recursive) {
    // A folder reached a second time through a link adds 0, so its files are not counted twice.
    if (!Enter(folder)) return 0;
    int count = static_cast<int>(Files(folder).size());
    if (recursive)
      for (const QString& sub : SubFolders(folder)) count += Count(sub, true);
    return count;
  }

  void FindFiles(const QString& folder, std::vector<std::string>& list, bool recursive) {
    if (!Enter(folder)) return;
    QDir dir(folder);
    for (const QString& name : Files(folder)) list.push_back(ToList(dir.absoluteFilePath(name)));
    if (recursive)
      for (const QString& sub : SubFolders(folder)) FindFiles(sub, list, true);
  }

  void ListFolders(const QString& folder, std::vector<std::string>& list) {
    if (!Enter(folder)) return;
    for (const QString& sub : SubFolders(folder)) {
      // Listed before the recursive call tests it, so a link to a folder already visited appears
      // in the list while its content is not walked again.
      list.push_back(ToList(sub));
      ListFolders(sub, list);
    }
  }

 private:
  bool Enter(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    // The canonical path is empty when the folder has vanished or a link leads nowhere; such a
    // folder is skipped like a visited one.
    if (real.isEmpty() || m_Visited.contains(real)) return false;
    m_Visited.insert(real);
    return true;
  }

  QStringList Files(const QString& folder) const {
    QDir dir(folder);
    dir.setNameFilters(m_Filters);  // name filters ignore case without QDir::CaseSensitive
    dir.setFilter(QDir::Files | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
  }

  // Absolute paths of the subfolders, the excluded one left out.
  QStringList SubFolders(const QString& folder) const {
    QDir dir(folder);
    dir.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QString& name : dir.entryList()) {
      const QString path = dir.absoluteFilePath(name);
      // Compared by real path, so a link that leads to the excluded folder is left out too. The
      // excluded path must therefore be canonical to match.
      if (!m_strExcluded.isEmpty() && QFileInfo(path).canonicalFilePath() == m_strExcluded)
        continue;
      paths.append(path);
    }
    return paths;
  }

  QStringList m_Filters;
  QString m_strExcluded;
  QSet<QString> m_Visited;
};

}  // namespace

// The three pointers are called without a null test, so a replacement must be a real function.
QDate (*TFileTool::CurrentDate)() = Today;
QString (*TFileTool::AppDir)() = ProgramFolder;
QString (*TFileTool::FolderDialog)(const QString&, const QString&) = ShowFolderDialog;

void TFileTool::ReadFolders(const QSettings& settings) {
  LastInputFolder = settings.value(InputFolderKey).toString();
  LastOutputFolder = settings.value(OutputFolderKey).toString();
}

void TFileTool::WriteFolders(QSettings& settings) {
  settings.setValue(InputFolderKey, LastInputFolder);
  settings.setValue(OutputFolderKey, LastOutputFolder);
}

QString TFileTool::DataFile(const QString& name) {
  // Leading separators are dropped, so "/x/y" and "x/y" name the same data file.
  QString file = name;
  while (file.startsWith('/')) file.remove(0, 1);
  const QString beside = AppDir() + '/' + file;
  if (QFileInfo::exists(beside)) return beside;
  // With the program in "/opt/app/bin", the file "x" is looked for at "/opt/app/share/velmor/x".
  const QString shared = QDir::cleanPath(AppDir() + "/../share/velmor/" + file);
  if (QFileInfo::exists(shared)) return shared;
  return beside;
}

bool TFileTool::FileExists(const QString& path) { return QFile::exists(path); }

bool TFileTool::CopyFile(const QString& source, const QString& target, bool keep) {
  if (source == target) return true;
  if (QFile::exists(target)) {
    if (keep) return false;
    // QFile::copy refuses to overwrite, so an old target has to go first; if it cannot be removed,
    // nothing is copied.
    if (!QFile::remove(target)) return false;
  }
  return QFile::copy(source, target);
}

int TFileTool::CountFiles(const QString& folder, const QString& filter) {
  if (!FolderExists(folder)) return 0;
  return TreeWalk(filter, QString()).Count(folder, false);
}

int TFileTool::CountFilesRecursive(const QString& folder, const QString& filter) {
  if (!FolderExists(folder)) return 0;
  return TreeWalk(filter, QString()).Count(folder, true);
}

bool TFileTool::FindFiles(const QString& folder, std::vector<std::string>& list,
                          const QString& filter, bool recursive) {
  if (!FolderExists(folder)) return false;
  TreeWalk(filter, QString()).FindFiles(folder, list, recursive);
  return true;
}

bool TFileTool::ListFolders(const QString& folder, std::vector<std::string>& list) {
  if (!FolderExists(folder)) return false;
  TreeWalk(QString(), QString()).ListFolders(folder, list);
  return true;
}

// Pairs inputs and outputs by index: with input "/data/in" and output "/data/out",
// "/data/in/a/b.tif" is paired with "/data/out/a/b.tif". On a false return both lists are
// unchanged.
bool TFileTool::PrepareOutputTree(const QString& input, const QString& output,
                                  std::vector<std::string>& inputs,
                                  std::vector<std::string>& outputs, const QString& filter) {
  if (!FolderExists(input) || output.isEmpty()) return false;
  const QString in = CleanAbsolute(input);
  const QString out = CleanAbsolute(output);
  // Writing the outputs over the inputs would destroy the sources.
  const QString realIn = RealPath(in);
  const QString realOut = RealPath(out);
  // The real paths are compared, so an existing output that reaches the input through a link is
  // recognised as the same folder.
  if (realIn == realOut) return false;
  // An output tree inside the input tree is not part of the input.
  const QString excluded = IsInside(realOut, realIn) ? realOut : QString();

  std::vector<std::string> files;
  std::vector<std::string> folders;
  // Both walks finish before any folder is created, so the new output folders cannot turn up in
  // the listing. They need separate walkers because each marks its folders as visited.
  TreeWalk(filter, excluded).FindFiles(in, files, true);
  TreeWalk(QString(), excluded).ListFolders(in, folders);

  // Relative paths start from the clean input path, not the real one, because the walk builds its
  // paths from the clean one.
  const QDir inDir(in);
  for (const std::string& folder : folders)
    QDir().mkpath(out + '/' + inDir.relativeFilePath(FromList(folder)));

  // Entries the caller had already put in inputs are kept and get an output below as well, so
  // outputs must come in empty for the indexes to agree.
  inputs.insert(inputs.end(), files.begin(), files.end());
  for (const std::string& entry : inputs) {
    const QString path = CleanAbsolute(FromList(entry));
    // The empty string holds the place of an entry outside the input, so later pairs do not shift.
    outputs.push_back(IsInside(path, in) ? ToList(out + '/' + inDir.relativeFilePath(path))
                                         : std::string());
  }
  return true;
}

bool TFileTool::CopyFolder(const QString& input, const QString& output) {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  if (!PrepareOutputTree(input, output, inputs, outputs, "*.*")) return false;
  // An existing file at the target is replaced, and one failed copy does not stop the rest.
  for (size_t i = 0; i < inputs.size(); i++)
    if (!outputs[i].empty()) CopyFile(FromList(inputs[i]), FromList(outputs[i]), false);
  return true;
}

void TFileTool::RemoveFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  const QString path = CleanAbsolute(folder);
  auto made = CreatedFolders().find(path);
  if (made == CreatedFolders().end()) return;
  // System adds broken links and Hidden adds dot files; left behind, either would make rmdir fail.
  // Removing a link leaves its target alone.
  QDir dir(path);
  // Files and links only; subfolders stay, and the folder with them.
  for (const QString& name :
       dir.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
    dir.remove(name);
  // The entry is forgotten once the folder is gone, even if something else removed it. While the
  // folder remains the entry stays, so a later call can try again.
  if (QDir().rmdir(path) || !QFileInfo::exists(path)) CreatedFolders().erase(made);
}

bool TFileTool::ShowInExplorer(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString TFileTool::ChooseFolder(const QString& caption, const QString& start, bool output) {
  const QString folder = !start.isEmpty() ? start : (output ? LastOutputFolder : LastInputFolder);
  const QString answer = FolderDialog(caption, folder);
  // A cancelled dialog leaves the remembered folder as it was. The change stays in memory until
  // WriteFolders stores it.
  if (!answer.isEmpty()) (output ? LastOutputFolder : LastInputFolder) = answer;
  return answer;
}

QString TFileTool::DateStem() { return CurrentDate().toString("'~'d'_'MM'_'yyyy'_'"); }

QString TFileTool::PrivateTempFolder() {
  const QString path = QDir::tempPath() + "/velmor-" + QString::number(::geteuid());
  const QByteArray name = QFile::encodeName(path);
  // An existing entry is no failure, since the folder is reused across runs; whether it is
  // acceptable is decided below.
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return QString();
  // Opened without following a link: a link or anything else planted under the name
  // is refused, and so is a folder of another user.
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return QString();
  struct stat st;
  // The checks use the open descriptor, not the name, so they concern the very folder that was
  // opened even if the name is changed meanwhile.
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  // A folder left with another mode, for instance 0755, is brought back to 0700; the mask also
  // covers the set-id and sticky bits.
  if (ok && (st.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  return ok ? path : QString();
}

// The name is not reserved: two calls in a row give the same one unless an entry was created under
// it in between.
QString TFileTool::TempFileName(const QString& suffix) {
  const QString folder = PrivateTempFolder();
  if (folder.isEmpty()) return QString();
  const QString stem = folder + '/' + DateStem();
  for (qint64 n = 0;; n++) {
    const QString candidate = stem + QString::number(n) + suffix;
    const int state = EntryState(candidate);
    if (state == 0) return candidate;
    // Without this exit an error that affects every candidate would keep the loop running forever.
    if (state < 0) return QString();
  }
}

QString TFileTool::CreateTempFile(const QString& folder, const QString& suffix) {
  if (folder.isEmpty()) return QString();
  const QString stem = folder + '/' + DateStem();
  for (qint64 n = 0;; n++) {
    const QString candidate = stem + QString::number(n) + suffix;
    QFile file(candidate);
    // NewOnly creates exclusively: an existing file or link under the name fails.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
      file.close();
      return candidate;
    }
    // If the name is taken, the next number is tried. If nothing is there, the open failed for
    // another reason, such as a missing folder, which a higher number would not cure.
    if (EntryState(candidate) != 1) return QString();
  }
}

QString TFileTool::CreateTempFolder(const QString& prefix, const QString& parent) {
  QString base = parent;
  if (base.isEmpty()) {
    base = PrivateTempFolder();
    if (base.isEmpty()) return QString();
  } else if (!QDir().mkpath(base)) {
    return QString();
  }
  // The prefix may come from outside data (a layer's name): it names one folder and
  // never a path.
  QString name = prefix;
  // A prefix "a/b" becomes "a_b". A zero character would end the C string given to mkdir and cut
  // off the date and number.
  name.replace('/', '_');
  name.replace(QChar(0), '_');
  const QString stem = base + '/' + name + DateStem();
  for (qint64 n = 0;; n++) {
    const QString candidate = stem + QString::number(n);
    // mkdir tests and takes the name in one step, so two processes cannot both obtain the same
    // folder. With numbers 0 and 1 taken, the third attempt creates number 2.
    if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) {
      // Registered in clean form, so RemoveFolder also accepts the path with a trailing separator.
      CreatedFolders().insert(CleanAbsolute(candidate));
      return candidate;
    }
    if (errno != EEXIST) return QString();
  }
}
