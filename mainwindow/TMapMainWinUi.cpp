// The window's interface: the central view in its scroll area, the commands, the
// panels as tabs of four docks on the right, the separate anaglyph window and the
// connections between panels, view and window.
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>

#include "T3DViewDlg.h"
#include "TAnaglyphDlg.h"
#include "TAnalystDlg.h"
#include "TAnnotationDlg.h"
#include "TBaseDlg.h"
#include "TClassDlg.h"
#include "TCommuneDlg.h"
#include "TDataAnalyst.h"
#include "TFileTool.h"
#include "TGammaDlg.h"
#include "TInfoDlg.h"
#include "TMainSettings.h"
#include "TMapDlg.h"
#include "TMapMainWin.h"
#include "TMapView.h"
#include "TMntDlg.h"
#include "TProfilDlg.h"
#include "TQueryDlg.h"
#include "TQuickLookDlg.h"
#include "TRepresDlg.h"
#include "TSegmentationDlg.h"
#include "TSelectionDlg.h"
#include "TSentinelDlg.h"
#include "TSylvaneDlg.h"

// Builds the window in one pass: view, commands, four docks of tabbed panels, then the saved
// placement. Panels do not get data of their own from here: they receive the addresses of Base,
// Selection, Queries, Analysts, Results and the view's annotations, and report changes by signals
// to the window or the view. The order matters, since the panel builders connect to View and add
// to ViewMenu, and CreateMove also connects to the annotation panel made by CreateWorkspace.
void TMapMainWin::CreateUi() {
  // Closing deletes the window, so it has to be created with new, and a pointer to it is dead
  // after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  AppDir = QFile::encodeName(TFileTool::AppDir()).toStdString();
  setWindowIcon(QIcon(":/images/Velmor.png"));
  // These names decide where a default-built QSettings keeps its data, so they are set before
  // readSettings runs below. Changing them would make the program start without the settings saved
  // so far.
  QCoreApplication::setOrganizationName("XUV");
  QCoreApplication::setOrganizationDomain("xuv.invalid");
  QCoreApplication::setApplicationName("Movela");
  UseCLocale();

  LogInfo("Creation de la vue graphique");
  View = new TMapView;
  ScrollArea = new QScrollArea;
  // The view moves once a dragged slider is released, not while it is dragged.
  for (QScrollBar* bar : {ScrollArea->horizontalScrollBar(), ScrollArea->verticalScrollBar()}) {
    bar->setTracking(false);
    bar->setSingleStep(10);
  }
  ScrollArea->setWidget(View);
  ScrollArea->setMinimumWidth(600);
  setCentralWidget(ScrollArea);
  View->SetScrollArea(ScrollArea);
  // The scroll area may now resize the view to fill its viewport instead of keeping the view's own
  // size.
  ScrollArea->setWidgetResizable(true);
  View->SetGeoBase(&Base);
  View->ZoomScale(10000);
  // The view refuses drops so that a drag over it passes up to the window, which accepts them.
  View->setAcceptDrops(false);
  setAcceptDrops(true);

  // The menus have to exist before the docks, because CreateDock adds to ViewMenu. The status bar
  // has to come before CreateMove, which links the anaglyph to PositionEdit only if that field is
  // already there.
  createActions();
  createMenus();
  createToolBars();
  createStatusBar();
  setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
  setTabShape(QTabWidget::Triangular);

  // The scale and position fields come with the status bar, which connects them.
  connect(View, &TMapView::sgUpdateSelection, this, &TMapMainWin::UpdateSelection);
  connect(View, &TMapView::sgUpdateSelectionList, this, &TMapMainWin::UpdateSelectionList);
  connect(View, &TMapView::sgUpdatePos, this, &TMapMainWin::UpdatePos);

  CreateInspector();
  CreateAnalysis();
  CreateWorkspace();
  CreateMove();

  LogInfo("Creation du dock final");
  const std::array<QDockWidget*, 4> docks = Docks();
  // The docks were added to the right area one by one; putting three of them onto the move dock
  // makes a single tab group. The indexes are the ones used to save and restore each dock's
  // visibility, so Docks() has to keep that order.
  QDockWidget* move = docks[TMainSettings::DockMove];
  tabifyDockWidget(move, docks[TMainSettings::DockAnalyst]);
  tabifyDockWidget(move, docks[TMainSettings::DockInspector]);
  tabifyDockWidget(move, docks[TMainSettings::DockWorkspace]);

  // Added after the panels so that these entries follow the four dock toggles in the menu.
  ViewMenu->addAction(AnaglyphAct);
  ViewMenu->addSeparator();
  ViewMenu->addAction(FullScreenAct);
  // Comes last because it shows or hides docks, and skips those that do not exist yet.
  readSettings();
}

// Pages get their index from their place in the list, starting at 0, and the tab widget becomes
// their parent and deletes them. With movable set, the user can drag the tabs into another order.
QTabWidget* TMapMainWin::CreateTabs(const std::vector<std::pair<QWidget*, QString>>& pages,
                                    bool movable) {
  auto* tabs = new QTabWidget;
  for (const auto& page : pages) tabs->addTab(page.first, page.second);
  tabs->setMovable(movable);
  return tabs;
}

// Ownership runs from the window to the dock, to the tabs, to the pages, so closing the window
// frees them all. The toggle action belongs to the dock and follows its visibility, so the menu
// entry needs no code to stay in step.
QDockWidget* TMapMainWin::CreateDock(const QString& title, QTabWidget* tabs) {
  auto* dock = new QDockWidget(title, this);
  dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  // Makes the dock the parent of the tabs, which is how ShowResults gets from AnalysisTabs to the
  // dock it has to raise.
  dock->setWidget(tabs);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  ViewMenu->addAction(dock->toggleViewAction());
  return dock;
}

void TMapMainWin::CreateInspector() {
  LogInfo("Creation de la fenetre d'information");
  // The window is only a first parent: adding the text to the tabs below moves it there.
  InfoText = new QTextEdit(this);
  InfoText->setReadOnly(true);

  LogInfo("Creation de la liste de selection");
  SelectionDlg = new TSelectionDlg;
  SelectionDlg->SetBase(&Base);
  // The panel works on the window's own list, the one RunQuery fills with a query's results, so
  // the member has to outlive the panel.
  SelectionDlg->SetSelection(&Selection);
  connect(SelectionDlg, &TSelectionDlg::sgUpdateSelection, this, &TMapMainWin::UpdateSelection);
  connect(SelectionDlg, &TSelectionDlg::sgUpdateSelectionFrame, View,
          &TMapView::UpdateSelectionFrame);
  connect(SelectionDlg, &TSelectionDlg::sgShowFrame, View, &TMapView::ZoomSelectionFrame);
  // CenterView takes either a point or two doubles, so each connection has to pick the form that
  // matches its signal.
  connect(SelectionDlg, &TSelectionDlg::sgCenterView, View,
          qOverload<XPt2D>(&TMapView::CenterView));
  connect(SelectionDlg, &TSelectionDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  // StopRendering runs inside the emit, in the emitting thread, and has returned before the
  // panel's next statement. A queued connection would run it later from the event loop, while the
  // panel was already changing data.
  connect(SelectionDlg, &TSelectionDlg::sgStopRender, this, &TMapMainWin::StopRendering,
          Qt::DirectConnection);

  LogInfo("Creation de l'inspecteur de classes");
  ClassDlg = new TClassDlg;
  ClassDlg->SetBase(&Base);
  ClassDlg->UpdateBase();
  connect(ClassDlg, &TClassDlg::sgUpdateSelection, this, &TMapMainWin::UpdateSelection);
  connect(ClassDlg, &TClassDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  connect(ClassDlg, &TClassDlg::sgZoomFrame, View, &TMapView::ZoomFrame);
  connect(ClassDlg, &TClassDlg::sgStopRender, this, &TMapMainWin::StopRendering,
          Qt::DirectConnection);

  LogInfo("Creation de la fenetre de traitement d'images");
  GammaDlg = new TGammaDlg;
  connect(GammaDlg, &TGammaDlg::sgUpdateGeoref, this, &TMapMainWin::UpdateGeoref);
  connect(GammaDlg, &TGammaDlg::sgUpdateBase, this, &TMapMainWin::UpdateBase);
  // One click in the view also reaches the MNT and Sentinel panels, in the order in which the
  // connections are made: image, MNT, Sentinel.
  connect(View, &TMapView::sgClickPt, GammaDlg, &TGammaDlg::UpdatePix);

  LogInfo("Creation de la fenetre de traitement de MNT");
  MntDlg = new TMntDlg;
  connect(MntDlg, &TMntDlg::sgUpdateBase, this, &TMapMainWin::UpdateBase);
  connect(View, &TMapView::sgClickPt, MntDlg, &TMntDlg::UpdatePix);

  LogInfo("Creation de la fenetre inspecteur");
  InspectorTabs = CreateTabs({{InfoText, tr("Objet sélectionné")},
                              {SelectionDlg, tr("Liste de sélection")},
                              {ClassDlg, tr("Inspecteur de classes")},
                              {GammaDlg, tr("Image")},
                              {MntDlg, tr("MNT")}},
                             true);
  CreateDock(tr("Inspecteur d'objets"), InspectorTabs);
}

void TMapMainWin::CreateAnalysis() {
  LogInfo("Creation du gestionnaire de requetes");
  QueryDlg = new TQueryDlg;
  QueryDlg->SetBase(&Base);
  // The same vector that RunQuery adds to and removes from; the list is handed over again after
  // each single run.
  QueryDlg->SetQueryList(&Queries);
  connect(QueryDlg, &TQueryDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  connect(QueryDlg, &TQueryDlg::sgUpdateSelectionList, this, &TMapMainWin::UpdateSelectionList);
  connect(QueryDlg, &TQueryDlg::sgOpenQueryFile, this, qOverload<QString>(&TMapMainWin::RunQuery));
  // The window takes the query over. One that finds nothing is deleted during the emit, so the
  // panel must not use its pointer afterwards without finding it in the list. The file overload
  // above creates its own queries instead.
  connect(QueryDlg, &TQueryDlg::sgRunQuery, this, qOverload<XGeoQuery*>(&TMapMainWin::RunQuery));

  LogInfo("Creation du gestionnaire danalyses");
  AnalystDlg = new TAnalystDlg;
  AnalystDlg->SetBase(&Base);
  AnalystDlg->SetAnalystList(&Analysts);
  connect(AnalystDlg, &TAnalystDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  connect(AnalystDlg, &TAnalystDlg::sgOpenAnalystFile, this,
          qOverload<QString>(&TMapMainWin::RunAnalyst));
  // The same handover as for queries: an analysis whose Compute gives zero or less is gone when
  // the emit returns.
  connect(AnalystDlg, &TAnalystDlg::sgRunAnalyst, this,
          qOverload<XGeoAnalyst*>(&TMapMainWin::RunAnalyst));

  LogInfo("Creation de la fenetre des resultats");
  InfoDlg = new TInfoDlg;
  // The panel sees the vector whose entries ClearResults deletes, so pointers to single results
  // must not be kept across a clear.
  InfoDlg->SetInfo(&Results);
  InfoDlg->SetBase(&Base);
  connect(InfoDlg, &TInfoDlg::sgUpdateSelection, this, &TMapMainWin::UpdateSelection);
  connect(InfoDlg, &TInfoDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  connect(InfoDlg, &TInfoDlg::sgUpdatePosition, View,
          qOverload<double, double>(&TMapView::CenterView));
  connect(InfoDlg, &TInfoDlg::sgUpdateTarget, View, &TMapView::Target);
  connect(InfoDlg, &TInfoDlg::sgUpdateBase, this, &TMapMainWin::UpdateBase);
  // Direct: the pass has ended when the panel goes on to change the class lists.
  connect(InfoDlg, &TInfoDlg::sgStopRender, this, &TMapMainWin::StopRendering,
          Qt::DirectConnection);

  LogInfo("Creation du data analyst");
  // Unlike its neighbours, this panel gets no base here; its one link is to send targets to the
  // view.
  DataAnalyst = new TDataAnalyst;
  connect(DataAnalyst, &TDataAnalyst::sgUpdateTarget, View, &TMapView::Target);

  LogInfo("Creation de la fenetre Sentinel");
  SentinelDlg = new TSentinelDlg;
  SentinelDlg->SetBase(&Base);
  connect(SentinelDlg, &TSentinelDlg::sgUpdateBase, this, &TMapMainWin::UpdateBase);
  connect(SentinelDlg, &TSentinelDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  connect(SentinelDlg, &TSentinelDlg::sgUpdateSelection, this, &TMapMainWin::UpdateSelection);
  connect(View, &TMapView::sgClickPt, SentinelDlg, &TSentinelDlg::UpdatePix);

  LogInfo("Creation de la fenetre Segmentation");
  SegmentationDlg = new TSegmentationDlg;
  SegmentationDlg->SetBase(&Base);
  connect(SegmentationDlg, &TSegmentationDlg::sgCopyClipboard, View, &TMapView::CopyClipboard);
  connect(SegmentationDlg, &TSegmentationDlg::sgUpdateBase, this, &TMapMainWin::UpdateBase);
  // The window receives this position signal too, through the connection made in CreateUi, so both
  // follow the view independently.
  connect(View, &TMapView::sgUpdatePos, SegmentationDlg, &TSegmentationDlg::UpdatePos);
  connect(View, &TMapView::sgTarget, SegmentationDlg, &TSegmentationDlg::UpdateTarget);
  connect(SegmentationDlg, &TSegmentationDlg::sgAddAnnotation, View, &TMapView::AddAnnotation);

  LogInfo("Creation de la fenetre d'analyse");
  AnalysisTabs = CreateTabs({{QueryDlg, tr("Requêtes")},
                             {InfoDlg, tr("Résultats")},
                             {AnalystDlg, tr("Analyse")},
                             {DataAnalyst, tr("Data Analyst")},
                             {SentinelDlg, tr("Sentinel")},
                             {SegmentationDlg, tr("Segmentation")}},
                            true);
  CreateDock(tr("Analyse et Requêtes"), AnalysisTabs);
}

void TMapMainWin::CreateWorkspace() {
  BaseDlg = new TBaseDlg;
  BaseDlg->SetBase(&Base);
  connect(BaseDlg, &TBaseDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  MapDlg = new TMapDlg;
  MapDlg->SetBase(&Base);
  connect(MapDlg, &TMapDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  RepresDlg = new TRepresDlg;
  RepresDlg->SetBase(&Base);
  connect(RepresDlg, &TRepresDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  connect(RepresDlg, &TRepresDlg::sgUpdateBase, this, &TMapMainWin::UpdateBase);
  // Names the overload that takes the class to remove, not the menu command without arguments.
  connect(RepresDlg, &TRepresDlg::sgRemoveClass, this,
          qOverload<XGeoClass*>(&TMapMainWin::RemoveClass));
  connect(RepresDlg, &TRepresDlg::sgStopRender, this, &TMapMainWin::StopRendering,
          Qt::DirectConnection);
  AnnotationDlg = new TAnnotationDlg;
  // The list belongs to the view and is shared by address with the Sylvane and anaglyph views, so
  // the view has to outlive their use of it. Changes travel both ways: the view announces them to
  // this panel, and the panel asks the view to select or delete.
  AnnotationDlg->SetAnnotations(&View->Annotations());
  connect(View, &TMapView::sgUpdateAnnotation, AnnotationDlg, &TAnnotationDlg::UpdateAnnotation);
  connect(AnnotationDlg, &TAnnotationDlg::sgCenterView, View,
          qOverload<XPt2D>(&TMapView::CenterView));
  connect(AnnotationDlg, &TAnnotationDlg::sgSelectAnnotation, View, &TMapView::SelectAnnotation);
  connect(AnnotationDlg, &TAnnotationDlg::sgDeleteAnnotation, View, &TMapView::DeleteAnnotation);
  connect(AnnotationDlg, &TAnnotationDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  // An annotation edited in the panel marks the view's list modified, so that closing
  // asks about it.
  connect(AnnotationDlg, &TAnnotationDlg::sgAnnotationsModified, View,
          &TMapView::AnnotationsModified);

  LogInfo("Creation de l'espace de travail");
  WorkspaceTabs = CreateTabs({{RepresDlg, tr("Représentations")},
                              {MapDlg, tr("Cartes")},
                              {BaseDlg, tr("Base de données")},
                              {AnnotationDlg, tr("Annotations")}},
                             false);
  CreateDock(tr("Espace de travail"), WorkspaceTabs);
}

void TMapMainWin::CreateMove() {
  LogInfo("Creation du catalogue des communes");
  CommuneDlg = new TCommuneDlg;
  connect(CommuneDlg, &TCommuneDlg::sgUpdateSelection, this, &TMapMainWin::UpdateSelection);
  connect(CommuneDlg, &TCommuneDlg::sgLoadCadastre, this,
          qOverload<QString>(&TMapMainWin::onWmsCadastre));
  connect(CommuneDlg, &TCommuneDlg::sgUpdateSelectionFrame, View, &TMapView::UpdateSelectionFrame);
  connect(CommuneDlg, &TCommuneDlg::sgShowFrame, View, &TMapView::ZoomSelectionFrame);
  connect(CommuneDlg, &TCommuneDlg::sgHideOutFrame, this, &TMapMainWin::hideOut);
  connect(CommuneDlg, &TCommuneDlg::sgExportRasterData, this, &TMapMainWin::onExportRasterFile);
  connect(CommuneDlg, &TCommuneDlg::sgShowAll, this, &TMapMainWin::showAll);

  LogInfo("Creation du quicklook");
  QuickLookDlg = new TQuickLookDlg;
  QuickLookDlg->SetBase(&Base);
  connect(QuickLookDlg, &TQuickLookDlg::sgCenterView, View,
          qOverload<XPt2D>(&TMapView::CenterView));
  connect(QuickLookDlg, &TQuickLookDlg::sgExportFrame, View, &TMapView::ExportFrame);

  LogInfo("Creation de la vue Sylvane");
  SylvaneDlg = new TSylvaneDlg;
  SylvaneDlg->SetAnnotations(&View->Annotations());
  // QWidget::update has several forms; the one without arguments is picked, so the signal's own
  // arguments, if it has some, are dropped. It only schedules a repaint, and several changes in a
  // row can end in one painting.
  connect(View, &TMapView::sgUpdateAnnotation, SylvaneDlg, qOverload<>(&QWidget::update));

  // Without 3D support View3DDlg is not created here and has to be null already, because the test
  // further down uses it to leave out the tab. Code that uses this panel has to check the pointer.
  if (Has3DView) {
    LogInfo("Creation de la vue 3D");
    View3DDlg = new T3DViewDlg;
    View3DDlg->SetBase(&Base);
    connect(View3DDlg, &T3DViewDlg::sgUpdateTarget, View, &TMapView::Target);
  }

  LogInfo("Creation de la vue Profil");
  ProfilDlg = new TProfilDlg;
  ProfilDlg->SetBase(&Base);
  connect(ProfilDlg, &TProfilDlg::sgUpdateTarget, View, &TMapView::Target);

  // A window of its own, shown and hidden by its command; the window deletes it.
  LogInfo("Creation de la vue Anaglyphe");
  AnaglyphDlg = new TAnaglyphDlg;
  AnaglyphDlg->SetBase(&Base);
  AnaglyphDlg->SetAnnotations(&View->Annotations());
  connect(AnaglyphDlg, &TAnaglyphDlg::sgUpdateTarget, View, &TMapView::Target);
  // Targets pass both ways between the two windows. If GoTo came to emit sgUpdateTarget while
  // Target emitted sgTarget, each would call the other without end.
  connect(View, &TMapView::sgTarget, AnaglyphDlg, &TAnaglyphDlg::GoTo);
  // The status bar's position field, when it exists, shows the anaglyph's coordinates too.
  if (PositionEdit != nullptr) {
    connect(AnaglyphDlg, &TAnaglyphDlg::sgUpdateCoord, PositionEdit, &QLineEdit::setText);
  }
  connect(AnaglyphDlg, &TAnaglyphDlg::sgUpdateFrame, this, &TMapMainWin::UpdateFrame);
  // Uses the panel built by CreateWorkspace; with the two calls swapped, there would be no
  // receiver to connect.
  connect(AnaglyphDlg, &TAnaglyphDlg::sgUpdateAnnotation, AnnotationDlg,
          &TAnnotationDlg::UpdateAnnotation);
  connect(AnaglyphDlg, &TAnaglyphDlg::sgCenterView, View, qOverload<XPt2D>(&TMapView::CenterView));

  // The list is built in steps because the 3D page is optional. With it there are five pages and
  // the profile is at index 4; without it there are four and the profile is at index 3, so a fixed
  // index for that page would not do.
  std::vector<std::pair<QWidget*, QString>> pages = {{CommuneDlg, tr("Catalogue des communes")},
                                                     {QuickLookDlg, tr("Vue Globale")},
                                                     {SylvaneDlg, tr("Sylvane")}};
  if (View3DDlg != nullptr) pages.push_back({View3DDlg, tr("Vue 3D")});
  pages.push_back({ProfilDlg, tr("Profil")});
  MoveTabs = CreateTabs(pages, false);
  CreateDock(tr("Déplacement"), MoveTabs);
}
