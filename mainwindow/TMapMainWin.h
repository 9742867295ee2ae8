// The main window: the one data base of the open project, the central map view in its
// scroll area, the panels of the other subsystems as tabs of four docks beside it, the
// separate anaglyph window, and every command of the program as a slot.
//
// The constructor runs the whole start-up before the window is first shown: the options
// of the command line, the XML log of "-xuvlog", the RGF93 grid, the user interface and
// its connections (CreateUi), the settings, the proxy, the standard styles and the file
// named on the command line. Closing asks about an unsaved project and unsaved
// annotations, writes the settings and releases the data before the window deletes
// itself.
//
// The commands live in one source file per area (project files, base refresh, view
// commands, actions and menus, imports and exports, tools, printing); a command whose
// area is still to come has an empty body there.
#pragma once

#include <QCoreApplication>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TAnalystDlg.h"
#include "TQueryDlg.h"
#include "XFrame.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoRaster.h"
#include "XGeoVector.h"

class QAction;
class QCloseEvent;
class QDialog;
class QDockWidget;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QScrollArea;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QToolButton;
class QUrl;
class T3DViewDlg;
class TAnaglyphDlg;
class TAnnotationDlg;
class TBaseDlg;
class TClassDlg;
class TCommuneDlg;
class TDataAnalyst;
class TGammaDlg;
class TInfoDlg;
class TMapDlg;
class TMapView;
class TMntDlg;
class TProfilDlg;
class TQuickLookDlg;
class TRepresDlg;
class TSegmentationDlg;
class TSelectionDlg;
class TSentinelDlg;
class TSylvaneDlg;
class XError;
class XGeoInfo;
class XGeoFDtm;
class XGeoMap;
class XGeoRepres;
class XGeoSchema;
class XWait;

// What the command line asks of the start-up: its three options, matched exactly, and
// the file it opens, which it names only as the single argument and without option.
struct TCommandLine {
  enum FileKind { NoFile, Project, OtherFile };
  bool log = false;       // "-xuvlog"
  bool no3D = false;      // "-no3D"
  bool internal = false;  // "-xuvmode"
  FileKind kind = NoFile;
  QString file;
};

class TMapMainWin : public QMainWindow {
  Q_OBJECT

 public:
  // The start-up sequence on the application's arguments (the first is the program).
  explicit TMapMainWin(const QStringList& arguments = QCoreApplication::arguments());
  // Stops the render pass and frees what the close sequence has not already released.
  ~TMapMainWin() override;

  // The start-up rules. A project is a name whose last three characters are "xap" in
  // any case; any other single argument, an unknown option included, is a file to open.
  static TCommandLine ParseCommandLine(const QStringList& arguments);
  // The first placement: a position whose x or y lies outside -100..1000 becomes (0, 0).
  static QPoint StartPosition(const QPoint& stored);
  // The version check runs at start-up when the clock's seconds are above 50.
  static bool VersionCheckDue(const QTime& time);
  // The clock of the version check; replaceable so that tests choose the second.
  static QTime (*CurrentTime)();
  // Runs the print dialog; true when the user accepted it. Replaceable so that tests
  // answer without a dialog.
  static bool (*AcceptPrintDialog)(QDialog* dialog);
  // The PDF export's file for the user's answer: ".pdf" appended to a name without a
  // suffix; empty stays empty.
  static QString PdfFileName(const QString& answer);
  // Numbers in the C notation whatever the regional settings: the toolkit's default
  // locale (validators, locale-aware formatting) and the C library's number handling,
  // which the toolkit-free classes use. main calls it as soon as the application object
  // exists (that object takes the C library's locale from the environment); the window
  // calls it again while building its interface.
  static void UseCLocale();
  // The data projection that a first refresh guesses from the base frame: 0 (degrees)
  // for a frame of at most 400 x 400 within -180..180 x -90..90, else the code kept;
  // then, for codes up to 6, a frame reaching north of 5e6 is Lambert-93 (6) and one
  // ending between 1e6 and 3e6 Lambert II etendu (5). Higher codes stay.
  static int GuessProjection(const XFrame& frame, int code);

  // Stops the render pass in progress and waits for its end. Every command that removes
  // sources, classes or objects from the data base calls it first, since the pass reads
  // them from its own thread.
  void StopRendering();

  // The four docks, in the order of TMainSettings::Dock (each the parent of its tabs).
  std::array<QDockWidget*, 4> Docks() const;

  // The window's state. The panels and the view refer to Base and to the lists below;
  // the commands of every area work on them.
  XGeoBase Base;
  XError* Log = nullptr;  // the "-xuvlog" sink, owned; null without the option
  bool Has3DView = true;
  bool InternalMode = false;
  bool Loading = false;
  std::string AppDir;  // the program folder in 8 bits
  QStringList Arguments;
  std::string TempHtml1, TempHtml2, TempKml, TempTif;  // reserved at start, removed at close
  XGeoVector* SelectedObject = nullptr;
  std::vector<XGeoVector*> Selection;
  std::vector<XGeoInfo*> Results;
  std::vector<XGeoQuery*> Queries;
  std::vector<XGeoAnalyst*> Analysts;
  std::vector<XGeoRepres*> StandardRepres;
  std::vector<XGeoSchema*> StandardSchemas;
  std::vector<std::string> InputData;  // type, path, parameter of each opened source
  QString CurFile;                     // canonical full path of the current project
  bool Untitled = true;                // the project has no file of its own
  QWidget* ToolWindow = nullptr;       // the open non-modal tool window, or null

  // The user interface built by CreateUi.
  QScrollArea* ScrollArea = nullptr;
  TMapView* View = nullptr;
  QTextEdit* InfoText = nullptr;
  TSelectionDlg* SelectionDlg = nullptr;
  TClassDlg* ClassDlg = nullptr;
  TGammaDlg* GammaDlg = nullptr;
  TInfoDlg* InfoDlg = nullptr;
  TQuickLookDlg* QuickLookDlg = nullptr;
  TBaseDlg* BaseDlg = nullptr;
  TMapDlg* MapDlg = nullptr;
  TRepresDlg* RepresDlg = nullptr;
  TMntDlg* MntDlg = nullptr;
  T3DViewDlg* View3DDlg = nullptr;  // null without the 3D view
  TProfilDlg* ProfilDlg = nullptr;
  TQueryDlg* QueryDlg = nullptr;
  TAnalystDlg* AnalystDlg = nullptr;
  TDataAnalyst* DataAnalyst = nullptr;
  TSentinelDlg* SentinelDlg = nullptr;
  TSegmentationDlg* SegmentationDlg = nullptr;
  TAnaglyphDlg* AnaglyphDlg = nullptr;  // a window of its own, owned; deleted at close
  TCommuneDlg* CommuneDlg = nullptr;
  TSylvaneDlg* SylvaneDlg = nullptr;
  TAnnotationDlg* AnnotationDlg = nullptr;
  QTabWidget* InspectorTabs = nullptr;
  QTabWidget* AnalysisTabs = nullptr;
  QTabWidget* WorkspaceTabs = nullptr;
  QTabWidget* MoveTabs = nullptr;
  // Made by the menus and the action catalogue: the "&Affichage" menu, which the layout
  // fills, and the two actions it appends; the status bar's position field and scale.
  QMenu* ViewMenu = nullptr;
  QAction* AnaglyphAct = nullptr;
  QAction* FullScreenAct = nullptr;
  QLineEdit* PositionEdit = nullptr;
  QLabel* ScaleLabel = nullptr;
  // The rest of the commands (TMapMainWinCommands.cpp): the actions that the selection
  // enables and disables, the recent files with their separator, the control actions in
  // their menu's order, the tool bars, the status bar's buttons and the view in use.
  QAction* UndoAct = nullptr;
  QAction* UpdateRepresAct = nullptr;
  QAction* DeleteRepresAct = nullptr;
  QAction* HideSelectOutAct = nullptr;
  QAction* HideSelectOutStrictAct = nullptr;
  std::array<QAction*, 5> RecentFileActs{};
  QAction* RecentFilesSeparator = nullptr;
  std::vector<QAction*> ControlActions;
  QMenu* ControlMenu = nullptr;
  QToolBar* FileToolBar = nullptr;
  QToolBar* EditToolBar = nullptr;
  QToolBar* GeoToolBar = nullptr;
  QToolBar* DrawToolBar = nullptr;
  QToolButton* ToneMappingButton = nullptr;
  QToolButton* SidebarButton = nullptr;
  QToolButton* FullScreenButton = nullptr;
  int CurrentView = 1;
  // For each view, the layer and class names of the classes hidden when it was left.
  std::array<std::vector<std::string>, 3> HiddenClasses;
  // The action of a command by its text (the catalogue's texts are unique); null when
  // there is none.
  QAction* Action(const QString& text) const;
  // The texts of the commands whose operation is still to come: their actions start
  // disabled.
  static QStringList WaitingCommands();

  // Start-up and layout (TMapMainWin.cpp, TMapMainWinUi.cpp); the program is main.cpp.
  void CreateUi();

  // Settings and preferences (TMapMainWinSettings.cpp).
  void readSettings();
  void writeSettings();

  // Current project, recent files and the project file (TMapMainWinProject.cpp).
  void setCurrentFile(const QString& fileName);
  void updateRecentFileActions();
  QString strippedName(const QString& fullFileName) const;
  bool loadFile(const QString& fileName);
  bool saveFile(const QString& fileName);
  bool OpenFile(const std::string& path);

  // The project file (TMapMainWinProjectFile.cpp). WriteProject writes the sources, the
  // view context, the class states and styles, the queries and analyses; it replaces the
  // file only when every line was written. ReadProjectData reopens the sources of the
  // file and then applies its context (ReadProjectContext); both add to the open data.
  bool WriteProject(const std::string& path);
  bool ReadProjectData(const std::string& path);
  bool ReadProjectContext(const std::string& path);
  // Reopens a recorded PostGIS table: connection "host::database::user::password[::port]"
  // and table "schema.table::key::filter". A password found in the entry moves to the
  // credential store and leaves the entry; without one, the stored password is used.
  bool ReopenPostgre(const std::string& path, const std::string& param);

  // The common frame of the imports (TMapMainWinImportFrame.cpp).
  // A dialog's text as the 8-bit text of the model: the local 8-bit form (UTF-8 here,
  // as QFile::encodeName gives for paths), up to its first zero byte.
  static std::string ToStdString(const QString& text);
  // The closing steps of a successful import: the input-data record (type, path, param),
  // the modified mark, the representation of the new classes, the base frame recomputed
  // and every panel refreshed. The image, terrain and web commands end with it too.
  void FinishImport(const std::string& type, const std::string& path,
                    const std::string& param = std::string());
  // The group map of a multi-file or folder import: a plain map named with the path,
  // added to the base before the first file is read.
  XGeoMap* OpenImportGroup(const std::string& name);
  // True when the group received a source; an empty group leaves the base and is
  // deleted (false).
  bool CloseImportGroup(XGeoMap* group);
  // Gives every class without a representation name its depth (polygon classes before
  // point and line classes), random pen and fill colours and its name, then the matching
  // standard representation and schema; sorts the classes before and after.
  void InitClassRepres();
  // Copies into the class's representation the first standard representation whose
  // name matches the class name (accents of lower-case letters folded, case ignored).
  void FindStandardRepres(XGeoClass* cls);
  // Copies into a class without attributes the last standard schema whose name matches
  // the class name, or its layer's name with byLayer.
  void FindStandardSchema(XGeoClass* cls, bool byLayer);
  // The draws of the colours of InitClassRepres (pen red, green, blue, then fill red,
  // green, blue), each reduced modulo 128: the window's own generator, the same sequence
  // in every run; tests put their own draws in its place.
  std::function<uint32_t()> ColourDraw = [this] { return static_cast<uint32_t>(m_Colours()); };

  // Imports whose subsystems come later (TMapMainWinImport.cpp): each adds nothing and
  // answers false until its subsystem replaces it.
  virtual bool ImportImage(const std::string& path, XGeoMap* map, XGeoClass* cls, double x,
                           double y, double gsd, int rotation, XFrame* frame = nullptr);
  virtual bool ImportImageFolder(const std::string& folder, const std::string& param);
  virtual bool ImportImageCatalog(const std::string& path);
  virtual bool ImportDtm(const std::string& path, XGeoMap* map, XGeoClass* cls);
  virtual bool ImportDtmFolder(const std::string& folder, const std::string& param);
  virtual bool ImportGpxKml(const std::string& path);
  virtual bool ImportTa(const std::string& path, const std::string& photoFolder);
  // The folder workers of the vector imports (TMapMainWinImportVector.cpp), also used
  // when a project is reopened: every "*.shp" (".mif", ".json") file of the folder and
  // of its subfolders, a folder's files before its subfolders, each by name ignoring
  // case, goes into the group (null: into the base); with a progress, each full path is
  // its status and each file a step, and "Annuler" does not stop the walk. False when
  // the folder does not exist.
  virtual bool ImportShapefileFolder(const std::string& folder, XGeoMap* group, XWait* wait);
  virtual bool ImportMifMidFolder(const std::string& folder, XGeoMap* group, XWait* wait);
  virtual bool ImportGeoJsonFolder(const std::string& folder, XGeoMap* group, XWait* wait);
  // Connects to the server and loads the table into a new source added to the base
  // (TMapMainWinPostgre.cpp). The values are those of the project (Latin-1); the table
  // is "schema.table", the key its geometry column, the filter the recorded condition.
  virtual bool ReopenPostgreMap(const std::string& host, const std::string& port,
                                const std::string& database, const std::string& user,
                                const std::string& password, const std::string& table,
                                const std::string& key, const std::string& filter);

  // The class of the layer "Raster" of that name, found or made, styled as every image
  // class is (name, the depth given, no pen, no fill); the classes are sorted again.
  XGeoClass* RasterClass(const std::string& name, uint32_t zorder);
  // The folders in which a clicked image link looks for its image, in the order they
  // were chosen; not saved with the project.
  QStringList ImageFolders;

  // The class of the layer "DTM" of that name, found or made, styled as every DTM class
  // is (named "DTM", depth 0, size 2, magenta pen, no fill); the classes are sorted again.
  XGeoClass* DtmClass(const std::string& name);
  // Reads one terrain-model file into dtm, converting it into the temporary float TIFF
  // temp when its format asks for it; false when it cannot be read. Replaceable so that
  // tests stand in for the terrain-model readers.
  virtual bool ImportDtmFile(XGeoFDtm* dtm, const std::string& path, const std::string& temp);
  // Imports the tiles of a virtual mosaic (".vrt") into one source and one class; false
  // when the file is no readable mosaic or its folder cannot be reached.
  bool ImportVrt(const std::string& path);

  // What the folder and mosaic imports share: the folder command (ask for a folder, run
  // its worker under the loading flag, record the folder); the matching files of one
  // folder (not its subfolders) by name ignoring case; and the import of a list of files
  // into one new group map, which joins the data base with its first object, under a
  // progress dialog that stops after the file at which "Annuler" was pressed.
  struct GroupFile {
    std::string path;
    std::string label;  // shown after "Import du fichier "
  };
  using FolderWorker = bool (TMapMainWin::*)(const std::string&, const std::string&);
  using GroupWorker = bool (TMapMainWin::*)(const std::string&, XGeoMap*, XGeoClass*);
  void RunFolderImport(const char* title, const char* type, FolderWorker worker);
  static std::vector<GroupFile> FolderFiles(const std::string& folder, const char* patterns);
  void ImportGroup(const std::string& name, XGeoClass* cls, const std::vector<GroupFile>& files,
                   GroupWorker worker);
  bool ImportFolderImage(const std::string& path, XGeoMap* group, XGeoClass* cls);

  // What the tiled web layers share (TMapMainWinImportWeb.cpp): the frame given to each
  // layer, the data base's or, for an empty one, the territory of the data projection;
  // and the style of a web layer's class (name, depth 0, no pen, no fill, and for the
  // WMTS layers opaque).
  XFrame ServiceFrame();
  static void SetWebLayerRepres(XGeoClass* cls, bool wmts);

  // Base refresh and selection (TMapMainWinBase.cpp); standard styles and query runners
  // (TMapMainWinQueries.cpp).
  bool LoadStandardRepres();
  bool LoadStandardSchema();
  void DeleteQueries(bool refresh);
  void DeleteAnalysts(bool refresh);
  void ShowResults(const char* title);
  void ClearResults(bool show);
  void ShowInfo(XGeoVector* object);
  // A new, empty query or analysis for the list files to read into; replaceable so
  // that tests give doubles that find what they say.
  virtual XGeoQuery* NewQuery();
  virtual XGeoAnalyst* NewAnalyst();

  // View commands and temporary files (TMapMainWinView.cpp).
  bool CreateTempHtml();
  bool CreateTempFiles();
  void SetImageGeoref(const std::string& image, double x, double y, double pixelSize,
                      uint16_t rotation);

  // The action catalogue (TMapMainWinCommands.cpp); the menus, tool bars and status bar
  // that place its actions (TMapMainWinMenus.cpp).
  void createActions();
  void createToolBarActions();
  void createMenus();
  void createToolBars();
  void createStatusBar();

 public slots:
  bool InitProxy();
  void Preferences();

  void newFile();
  void open();
  void openRecentFile();
  bool save();
  bool saveAs();

  void UpdateRepres();
  void DeleteRepres();
  bool RunQuery(XGeoQuery* query);
  bool RunQuery(QString fileName);
  bool RunAnalyst(XGeoAnalyst* analyst);
  bool RunAnalyst(QString fileName);
  // Virtual so that tests see which refreshes the dialogs and commands ask for.
  virtual void UpdateBase(bool viewOnly = false);
  void UpdateSelection(XGeoVector* object);
  void UndoSelection();
  void ClearAllSelection();
  void UpdateSelectionList(std::vector<XGeoVector*>* list = nullptr);
  void RemoveClass(XGeoClass* cls);
  void showAll();
  void hideOut();
  void hideSelectOut();
  void hideSelectOutStrict();
  void ToneMapping(bool on);

  void UpdateFrame(XFrame* frame);
  void onCopy();
  void ZoomTotal();
  void GoToPos();
  void SetView(int view);
  void UpdateGeoref(XGeoRaster* raster);

  // Printing, full screen, side panels and help (TMapMainWinPrint.cpp).
  void filePrint();
  void filePrintPreview();
  void printPreview(QPrinter* printer);
  void filePrintPDF();
  void FullScreen(bool on);
  void SetFullScreen();
  void HideSidebar(bool hide);
  void ShowAnaglyph();
  void about();
  void help();

  // Imports, exports and web commands (TMapMainWinImport.cpp).
  void TestNewVersion();
  void UpdatePos();
  void onImportShapefile();
  void onImportShapefileFolder();
  void onImportMifMid();
  void onImportMifMidFolder();
  void onImportGeocon();
  void onImportDxf();
  void onImportGeoJson();
  void onImportGeoJsonFolder();
  void onImportGpkg();
  void onImportCsv();
  void onImportTa();
  void onImportGpx();
  void onImportImage();
  void onImportImageFolder();
  void onImportImageCatalog();
  // Adds the image a link names, looked for in the image folders, at the selected
  // object's north-west corner.
  void ClickImageLink(const QUrl& link);
  void onImportDtm();
  void onImportDtmFolder();
  void onImportLas();
  void onConnexionWms();
  void onImportPostgre();
  // Exports (TMapMainWinExport.cpp).
  void onExportShapefile();
  void onExportMifMid();
  void onExportGeocon();
  void onExportKml();
  void onExportCsv();
  void onExportImage();
  void onExportImageCat();
  void onExportRasterFile();
  void onExportDecoupage();
  void onExportMnt();
  void onExportDecoupageMnt();
  // Web commands (TMapMainWinImport.cpp).
  void onWmscInspire();
  void onWmscSylvane();
  virtual void onWmscSylvane(QString service);
  void onWmsCadastre();
  void onWmsCadastre(QString code);
  virtual void onWmsCadastre(QString code, bool updateFrame, bool merge);
  void onConnexionOsm();
  virtual void onConnexionOsm(QString server, QString apiKey, QString format, uint32_t tileW,
                              uint32_t tileH, uint32_t maxZoom, double factor);
  void onConnexionVek();
  void onConnexionTalvique();
  void onGoogle();
  void onVirtualEarth();
  void onSylvane();
  void onOpenStreetMap();
  void onWikipedia();

  // Tools and data tests (TMapMainWinTools.cpp).
  void ReprojVector();
  void ReprojRaster();
  void ReprojMnt();
  void CalcGeod();
  void Navigation();
  void TiffConverter();
  void Jp2Converter();
  void EcwConverter();
  void LabelCreator();
  void FloodSimulator();
  void DiffMnt();
  void VectorZMnt();
  void StatMnt();
  void ViewVectorZMnt();
  void DeltaZMaxMnt();
  void VectorZAttribMnt();
  void Vector2Mnt();
  void FlowVector();
  void FindIsohypse();
  void ExportSTL();
  void ZminZmax();
  void ZMaxMnt();
  void Las2Mnt();
  void LasProfile();
  void LasExtractor();
  void LasAnalyser();
  void Test();
  void TestExportVectorFNZ();
  void TestExportXgv();
  void TestExportXgi();
  void TestZSol();
  void TestLength();
  void TestDoublon();
  void TestAutoIntersection();
  void TestAutoCoupure();
  void TestNbPoint();
  void TestFindConnection2D();
  void TestStatAttribut();
  void TestAppariement();
  void TestFusionClass();
  void MaskClass();
  void RemoveClass();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OpenLog();
  void LogInfo(const char* text);
  void LoadGrid();
  // The four groups of panels of CreateUi, each with its connections and its dock.
  void CreateInspector();
  void CreateAnalysis();
  void CreateWorkspace();
  void CreateMove();
  QTabWidget* CreateTabs(const std::vector<std::pair<QWidget*, QString>>& pages, bool movable);
  QDockWidget* CreateDock(const QString& title, QTabWidget* tabs);
  // Asks about a modified project; false when the close is to stop.
  bool AskSaveProject();
  // Reads a query or analysis list file: each element under the root becomes an item
  // (make) kept in the list when it yields something (keep); progress and cancel shown.
  template <class Item, class Make, class Keep>
  bool RunListFile(const QString& fileName, const char* root, const char* path, Make make,
                   Keep keep, std::vector<Item*>& list);
  // Reopens one recorded source by its type; the path is already resolved.
  bool ReopenInput(const std::string& type, const std::string& file, const std::string& param);
  void RemoveTempFiles();
  // A new private temporary file of the suffix into name; false, after the warning, when
  // it cannot be made.
  bool CreateTempFile(const char* suffix, std::string* name);

  // The vector file imports (TMapMainWinImportVector.cpp): a format's importer of one
  // file into the base, under a parent map or none; true when a source was made.
  using FileImporter = bool (*)(XGeoBase* base, const std::string& path, XGeoMap* parent);
  void ImportFileList(const char* key, const QString& caption, const QString& filter,
                      FileImporter importer, const char* type);
  using VectorFolderWorker = bool (TMapMainWin::*)(const std::string&, XGeoMap*, XWait*);
  void ImportFolder(const QString& caption, const QString& pattern, VectorFolderWorker worker,
                    const char* type);
  bool ImportFolderFiles(const std::string& folder, const QString& pattern, FileImporter importer,
                         XGeoMap* group, XWait* wait);
  void ImportMultiFile(const char* key, const QString& caption, const QString& filter,
                       FileImporter importer, const char* type);

  std::minstd_rand m_Colours{1};          // the generator of ColourDraw
  std::ofstream* m_LogFile = nullptr;     // owned, beneath Log
  std::map<QString, QAction*> m_Actions;  // the catalogue by text
};
