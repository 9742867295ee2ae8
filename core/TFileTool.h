// File and folder chores of the Qt side: the program folder and its data files,
// copying, counting and listing the files of a folder tree, mirroring an input tree for
// a batch conversion, opening a folder in the system's file browser, choosing a folder
// while remembering the last input and output folders, and dated temporary names.
//
// Lists of paths hold the 8-bit form of each path (QFile::encodeName, UTF-8 here), the
// form the platform-free part of the program works with; QFile::decodeName turns them
// back. Listings are sorted by name ignoring case, files of a folder before its
// subfolders; name filters ignore case.
//
// Temporary names are "~d_MM_yyyy_n" plus a suffix (for 5 March 2024: "~5_03_2024_0.log").
// The program's own temporary files live in a private folder of the user (mode 0700, kept
// across runs so that logs outlive the process) inside the system's temporary folder;
// files are created exclusively and folders with a single mkdir, so no other user can
// plant a file or a link under a name the program is about to use.
#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <vector>

class QSettings;

class TFileTool {
 public:
  TFileTool() = default;

  // The folder last chosen for reading and for writing ("" at start).
  static QString LastInputFolder;
  static QString LastOutputFolder;
  // Settings keys of the two remembered folders.
  static const char* const InputFolderKey;   // "default_folder"
  static const char* const OutputFolderKey;  // "default_output_folder"
  // Restores and stores the remembered folders (an absent key gives "").
  static void ReadFolders(const QSettings& settings);
  static void WriteFolders(QSettings& settings);

  // Today's date, for the temporary names; replaceable so that tests fix the day.
  static QDate (*CurrentDate)();
  // The folder dialog of ChooseFolder: (caption, folder to open) -> the chosen folder,
  // "" when cancelled. Replaceable so that tests answer it.
  static QString (*FolderDialog)(const QString& caption, const QString& folder);

  // The folder of the program file, without a trailing separator; the sibling programs
  // are started from there. Replaceable so that tests choose the program folder.
  static QString (*AppDir)();
  // A data file delivered with the program (grids, standard styles, server lists):
  // the program folder's copy, else the one in ../share/velmor beside it. When neither
  // exists, the program folder's path, so that messages name the expected place.
  static QString DataFile(const QString& name);

  static bool FileExists(const QString& path);
  // True at once when source and target are the same text; with keep, false when the
  // target exists; otherwise the existing target is removed first.
  static bool CopyFile(const QString& source, const QString& target, bool keep);

  // Matching files of the folder (and, recursively, of its subfolders); 0 when the
  // folder does not exist.
  static int CountFiles(const QString& folder, const QString& filter);
  static int CountFilesRecursive(const QString& folder, const QString& filter);
  // Appends the absolute path of every matching file, the folder's own files first,
  // then each subfolder in turn when recursive; false when the folder does not exist.
  static bool FindFiles(const QString& folder, std::vector<std::string>& list,
                        const QString& filter, bool recursive);
  // Appends every subfolder, each followed by its own subfolders; false when the folder
  // does not exist.
  static bool ListFolders(const QString& folder, std::vector<std::string>& list);
  // Lists the matching files of the input tree into inputs, creates the input tree's
  // subfolders under output, and appends to outputs, for every entry of inputs, the
  // output folder plus the entry's path relative to the input folder ("" for an entry
  // that lies outside the input folder). An output folder equal to the input folder is
  // refused (false, nothing listed); one inside it is left out of the listing.
  static bool PrepareOutputTree(const QString& input, const QString& output,
                                std::vector<std::string>& inputs, std::vector<std::string>& outputs,
                                const QString& filter);
  // Copies every file of the input tree to the same place in the output tree; false
  // when the tree cannot be mirrored, the results of single copies being ignored.
  static bool CopyFolder(const QString& input, const QString& output);
  // Removes a folder made by CreateTempFolder during this run: its files, then the
  // folder once empty. Any other folder is left alone.
  static void RemoveFolder(const QString& folder);

  // Shows the folder in the system's file browser without waiting; false when the
  // browser cannot be started.
  static bool ShowInExplorer(const QString& path);
  // Opens the folder dialog at start, else at the remembered folder of the direction;
  // a chosen folder becomes the remembered one. "" when cancelled.
  static QString ChooseFolder(const QString& caption, const QString& start, bool output);

  // The private temporary folder of the user, created on first use; "" when it cannot
  // be created or the place is taken by something that is not the user's own folder.
  static QString PrivateTempFolder();
  // A name of the private folder that does not exist yet; nothing is created.
  static QString TempFileName(const QString& suffix);
  // A new empty file (mode 0600) named the same way inside the folder; "" on failure.
  static QString CreateTempFile(const QString& folder, const QString& suffix);
  // A new folder (mode 0700) named prefix plus the dated name, inside parent (created
  // with its missing parents), or inside the private folder when parent is empty;
  // "" on failure.
  static QString CreateTempFolder(const QString& prefix, const QString& parent);
  // The dated stem "~d_MM_yyyy_" of these names.
  static QString DateStem();
};
