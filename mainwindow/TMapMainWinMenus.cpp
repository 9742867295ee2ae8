// The menus, the tool bars and the status bar: they place the actions of the catalogue
// (TMapMainWinCommands.cpp), named by their texts, and the status bar adds the view
// buttons, the toggle buttons, the scale and the cursor position.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <initializer_list>

#include "TMapMainWin.h"
#include "TMapView.h"

namespace {

// A separator in the lists of texts below.
const char* const Sep = "----";

// Appends the actions of the texts, and a separator for each Sep.
void Place(QWidget* menuOrBar, const TMapMainWin& window,
           std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    if (QString(text) == Sep) {
      if (auto* menu = qobject_cast<QMenu*>(menuOrBar)) {
        menu->addSeparator();
      } else if (auto* bar = qobject_cast<QToolBar*>(menuOrBar)) {
        bar->addSeparator();
      }
      continue;
    }
    QAction* action = window.Action(QString::fromUtf8(text));
    Q_ASSERT(action != nullptr);
    if (action != nullptr) menuOrBar->addAction(action);
  }
}

}  // namespace

void TMapMainWin::createMenus() {
  LogInfo("Creation des menus");
  QMenu* file = menuBar()->addMenu(tr("&Fichier"));
  Place(file, *this,
        {"&Nouveau projet", "&Ouvrir un projet...", "&Enregistrer", "Enregistrer sous...", Sep});
  Place(file->addMenu(tr("Importer")), *this,
        {"Import d'un fichier Shapefile",
         "Import d'un répertoire Shapefile",
         Sep,
         "Import d'un fichier MIF/MID",
         "Import d'un répertoire MIF/MID",
         Sep,
         "Import d'un fichier GéoConcept",
         Sep,
         "Import d'un fichier DXF",
         Sep,
         "Import d'un fichier GeoJSON",
         "Import d'un répertoire GeoJSON",
         Sep,
         "Import d'un fichier GeoPackage",
         Sep,
         "Import d'un fichier CSV / TXT",
         "Import d'un Tableau d'Assemblage",
         "Import d'un fichier GPX / KML",
         Sep,
         "Import d'une image",
         "Import d'un répertoire d'images",
         "Import d'un catalogue d'images",
         Sep,
         "Import d'un MNT",
         "Import d'un répertoire de MNT",
         "Import d'un LAS/LAZ",
         Sep,
         "Connexion WMS",
         "Connexion PostgreSQL / PostGIS"});
  Place(
      file->addMenu(tr("Exporter")), *this,
      {"Export Shapefile", "Export MIF/MID", "Export GéoConcept", "Export KML", "Export CSV", Sep,
       "Export sous forme d'image", "Export d'un catalogue d'images", "Export des fichiers raster",
       "Export d'un découpage raster", Sep, "Export de MNT", "Export d'un découpage de MNT"});
  Place(file->addMenu(tr("Annotations")), *this,
        {"Ouvrir un fichier d'annotations", "Sauvegarder les annotations",
         "Effacer toutes les annotations", Sep, "Importer des annotations",
         "Exporter les annotations"});
  Place(file, *this, {Sep, "&Imprimer...", "Aperçu avant impression...", "&Export PDF...", Sep});
  // The recent files come between two separators; theirs is shown only with a recent
  // file, and adjacent separators draw as one line.
  RecentFilesSeparator = file->addSeparator();
  RecentFilesSeparator->setVisible(false);
  for (QAction* recent : RecentFileActs) file->addAction(recent);
  file->addSeparator();
  Place(file, *this, {"&Quitter"});
  updateRecentFileActions();

  Place(menuBar()->addMenu(tr("&Edition")), *this,
        {"Annuler", Sep, "Couper", "Copier", "Coller", Sep, "Modifier la représentation",
         "Effacer la représentation", Sep, "Afficher tous les objets",
         "Cacher les objets hors cadre de sélection", "Cacher les objets hors sélection",
         "Cacher les objets hors sélection (strict)", Sep, "Masquer une classe",
         "Suppression d'une classe", Sep, "Préférences"});

  QMenu* tools = menuBar()->addMenu(tr("&Outils"));
  Place(tools, *this,
        {"Reprojection vectorielle...", "Reprojection raster...", "Reprojection de MNT...",
         "Calculatrice géodésique...", Sep, "Connexion WMS Inspire", "Connexion Sylvane",
         "Connexion Cadastre DGFIP", "Connexion OpenStreetMap", "Connexion VEK",
         "Connexion Talvique", Sep, "Navigation...", "Conversion TIFF...", "Conversion JPEG2000...",
         "Conversion ECW...", "Création de labels...", Sep});
  Place(tools->addMenu(tr("MNT")), *this,
        {"Montée des eaux...", "Différence de MNT...", "Différence Z vecteur / Z MNT",
         "Statistiques sur les MNT...", "Cacher les objets > Z0...", "Détecter les DZ importants",
         "Attribuer des Z aux vecteurs", "Transformation Vecteurs -> MNT", "Vecteurs d'écoulement",
         "Recherche d'une isohypse", "Export STL", "Calcul des Zmin/Zmax"});
  Place(tools->addMenu(tr("LAS")), *this,
        {"Transformation LAS -> MNT", "Profil LAS", "Extraction LAS", "Analyse de fichiers LAS"});
  tools->addSeparator();
  ControlMenu = tools->addMenu(tr("Outils de contrôle"));
  for (QAction* action : ControlActions) ControlMenu->addAction(action);

  // Filled by the layout: the dock toggles, the anaglyphs and the full screen.
  ViewMenu = menuBar()->addMenu(tr("&Affichage"));
  menuBar()->addSeparator();
  Place(menuBar()->addMenu(tr("&Aide")), *this,
        {"&Contenu", Sep, "&A propos...", "A propose de &Qt"});
}

void TMapMainWin::createToolBars() {
  LogInfo("Creation des barres d'outils");
  FileToolBar = addToolBar("File");
  Place(FileToolBar, *this, {"&Nouveau projet", "&Ouvrir un projet...", "&Enregistrer"});
  EditToolBar = addToolBar("Edit");
  Place(EditToolBar, *this, {"Annuler", "Couper", "Copier", "Coller"});

  GeoToolBar = addToolBar(tr("Outils géographiques"));
  Place(GeoToolBar, *this,
        {"Mode déplacement normal", "Outil de sélection",
         "Zoom (avant : bouton gauche ; arrière : bouton droit)", Sep,
         "Affichage à pleine résolution", "Zoom sur l'ensemble du chantier"});
  // The scale box: the window keeps no pointer, only the user changes it. The start
  // scale is chosen before the connection, so that it sends nothing; choosing the
  // current item again sends nothing either.
  auto* scales = new QComboBox(GeoToolBar);
  for (const char* scale : {"1 : 2500", "1 : 5000", "1 : 10000", "1 : 25000", "1 : 50000",
                            "1 : 100000", "1 : 250000", "1 : 500000", "1 : 1000000"}) {
    scales->addItem(scale);
  }
  scales->setCurrentIndex(2);
  scales->setEditable(true);
  // The validator matches the whole text: "1 :", an optional blank, two to six digits.
  scales->setValidator(new QRegularExpressionValidator(QRegularExpression("1 : ?\\d{2,6}"), this));
  GeoToolBar->addWidget(scales);
  connect(scales, &QComboBox::currentIndexChanged, View,
          [view = View, scales](int index) { view->SetScale(scales->itemText(index)); });
  Place(GeoToolBar, *this,
        {Sep, "Synchronisation avec Google Maps", "Synchronisation avec Bing Maps",
         "Synchronisation avec le Sylvane", "Synchronisation avec OpenStreetMap",
         "Recherche sur Internet"});

  DrawToolBar = addToolBar(tr("Outils de dessin"));
  Place(
      DrawToolBar, *this,
      {"Sélection et modification d'une annotation", "Destruction d'une annotation", Sep,
       "Dessin d'une polyligne", "Dessin d'un polygone", "Dessin d'une ellipse",
       "Dessin d'un rectangle", "Dessin d'un texte", "Dessin d'une flèche", "Dessin d'une courbe"});
}

void TMapMainWin::createStatusBar() {
  LogInfo("Creation de la barre de statut");
  PositionEdit = new QLineEdit;
  ScaleLabel = new QLabel;
  PositionEdit->setFrame(false);
  PositionEdit->setFixedWidth(200);
  ScaleLabel->setFixedWidth(80);
  PositionEdit->setAlignment(Qt::AlignCenter);
  ScaleLabel->setAlignment(Qt::AlignCenter);

  auto toggle = [](const char* icon) {
    auto* button = new QToolButton;
    button->setCheckable(true);
    button->setIcon(QIcon(icon));
    return button;
  };
  ToneMappingButton = toggle(":/images/contrast.png");
  SidebarButton = toggle(":/images/application-sidebar-expand.png");
  FullScreenButton = toggle(":/images/application-resize-full.png");

  // The group is the window's child, so that it goes with the window.
  auto* views = new QButtonGroup(this);
  views->setExclusive(true);
  std::array<QToolButton*, 3> viewButtons{};
  for (int id = 1; id <= 3; id++) {
    QToolButton* button = toggle(qPrintable(QString(":/images/view_%1.png").arg(id)));
    button->setShortcut(QKeySequence(QString("Ctrl+%1").arg(id)));
    views->addButton(button, id);
    viewButtons[id - 1] = button;
  }
  viewButtons[0]->setChecked(true);
  CurrentView = 1;

  for (QWidget* widget :
       {static_cast<QWidget*>(viewButtons[0]), static_cast<QWidget*>(viewButtons[1]),
        static_cast<QWidget*>(viewButtons[2]), static_cast<QWidget*>(FullScreenButton),
        static_cast<QWidget*>(SidebarButton), static_cast<QWidget*>(ToneMappingButton),
        static_cast<QWidget*>(ScaleLabel), static_cast<QWidget*>(PositionEdit)}) {
    statusBar()->addPermanentWidget(widget, 0);
  }
  statusBar()->showMessage(tr("Prêt"));
  PositionEdit->setText("(0.00 ; 0.00)");
  ScaleLabel->setText("1 : 10000");

  connect(View, &TMapView::sgUpdateScale, ScaleLabel, &QLabel::setText);
  connect(View, &TMapView::sgUpdateCoord, PositionEdit, &QLineEdit::setText);
  connect(PositionEdit, &QLineEdit::returnPressed, this, &TMapMainWin::GoToPos);
  connect(ToneMappingButton, &QToolButton::toggled, this, &TMapMainWin::ToneMapping);
  connect(SidebarButton, &QToolButton::toggled, this, &TMapMainWin::HideSidebar);
  connect(FullScreenButton, &QToolButton::toggled, this, &TMapMainWin::FullScreen);
  connect(views, &QButtonGroup::idClicked, this, &TMapMainWin::SetView);
}
