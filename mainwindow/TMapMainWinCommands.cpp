// The action catalogue: every command of the window exists once, as an action with its
// text, icon, shortcut and status tip, connected to one slot of the window, of the map
// view or of the application. The menus and the tool bars (TMapMainWinMenus.cpp) only
// place these actions.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>

#include "TMapMainWin.h"
#include "TMapView.h"

namespace {

// The commands whose operation is still to come, by their texts: their actions exist
// and are placed, but start disabled, so that no command silently does nothing. The
// area that builds an operation takes its commands out of this list.
const char* const Waiting[] = {
    // Imports, exports and outside sites.
    "Import d'un fichier CSV / TXT", "Import d'un Tableau d'Assemblage",
    "Import d'un fichier GPX / KML", "Import d'un MNT", "Import d'un répertoire de MNT",
    "Import d'un LAS/LAZ", "Connexion PostgreSQL / PostGIS", "Export KML", "Export CSV",
    "Export sous forme d'image", "Export d'un découpage raster", "Export de MNT",
    "Export d'un découpage de MNT", "Connexion Sylvane", "Connexion OpenStreetMap", "Connexion VEK",
    "Synchronisation avec Google Maps", "Synchronisation avec Bing Maps",
    "Synchronisation avec le Sylvane", "Synchronisation avec OpenStreetMap",
    "Recherche sur Internet",
    // Tools and data tests.
    "Masquer une classe", "Suppression d'une classe", "Reprojection vectorielle...",
    "Reprojection raster...", "Reprojection de MNT...", "Calculatrice géodésique...",
    "Navigation...", "Conversion TIFF...", "Conversion JPEG2000...", "Conversion ECW...",
    "Création de labels...", "Montée des eaux...", "Différence de MNT...",
    "Différence Z vecteur / Z MNT", "Statistiques sur les MNT...", "Cacher les objets > Z0...",
    "Détecter les DZ importants", "Attribuer des Z aux vecteurs", "Transformation Vecteurs -> MNT",
    "Vecteurs d'écoulement", "Recherche d'une isohypse", "Export STL", "Calcul des Zmin/Zmax",
    "MNT des valeurs extrêmes", "Transformation LAS -> MNT", "Profil LAS", "Extraction LAS",
    "Analyse de fichiers LAS", "Test", "Traitement FNZ Vecteur->Image", "Traitement XGV",
    "Traitement XGI", "Z aberrants", "Longueur des objets", "Doublons", "Auto-intersections",
    "Auto-coupures", "Nombre de points", "Tronçons non connectés", "Statistiques sur un attribut",
    "Appariement", "Fusion de classe"};

// A shortcut: one of the toolkit's standard key sequences, or a written one.
struct Key {
  // The default leaves standard at UnknownKey and text null, which NewAction reads as no shortcut.
  // A row writes it as {} when it needs the place filled before a tip.
  Key() = default;
  // Left implicit so that a row can put QKeySequence::Open straight into its braces; text stays
  // null.
  Key(QKeySequence::StandardKey standard) : standard(standard) {}  // NOLINT: implicit
  // Also implicit, for rows such as "Ctrl+D". standard stays UnknownKey, which is what sends
  // NewAction to its second branch.
  Key(const char* text) : text(text) {}                            // NOLINT: implicit
  // UnknownKey marks the absence of a standard key. NewAction tests this member first, so it would
  // win over text, but the constructors set at most one of the two.
  QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
  // Only the pointer is kept, so it must outlive the Key; the rows pass string literals, which
  // last for the whole run. NewAction decodes it as Latin-1, unlike the labels and tips, which are
  // UTF-8.
  const char* text = nullptr;
};

// What an action shows besides its text. The status tip is the text itself when empty,
// and none at all when null.
struct Look {
  // Trailing values may be left out: {":/images/earth.png"} gives an icon, no shortcut and an
  // empty tip, and {nullptr, "P"} gives a shortcut alone. The default tip is "" and not null, so a
  // row that says nothing about its tip still gets one, its own text.
  Look(const char* icon = nullptr, Key key = {}, const char* tip = "")  // NOLINT: implicit
      : icon(icon), key(key), tip(tip) {}
  const char* icon;
  Key key;
  const char* tip;
};

// Has to be passed explicitly, because leaving the tip out selects the empty string and so repeats
// the label.
const char* const NoTip = nullptr;

// The action of a row, built in the order icon, text and parent, shortcut, status tip;
// the caller connects it.
QAction* NewAction(QObject* parent, const char* text, const Look& look) {
  // The literals hold accented letters, hence UTF-8. An ampersand marking the mnemonic stays in
  // the label, and so ends up in the key under which the action is later stored.
  const QString label = QString::fromUtf8(text);
  // The parent owns the action and deletes it. It also decides the grouping: a QAction built with
  // a QActionGroup as parent joins that group by itself, which createToolBarActions relies on.
  auto* action = look.icon != nullptr ? new QAction(QIcon(look.icon), label, parent)
                                      : new QAction(label, parent);
  // setShortcuts, in the plural, installs every binding the platform defines for a standard key,
  // where a written key gives a single sequence.
  if (look.key.standard != QKeySequence::UnknownKey) {
    action->setShortcuts(look.key.standard);
  } else if (look.key.text != nullptr) {
    action->setShortcut(QKeySequence(QString::fromLatin1(look.key.text)));
  }
  // The null test must come before *look.tip is read. An empty tip copies the label as it stands,
  // with its ampersand or ellipsis, so a text with a mnemonic wants either a tip of its own or
  // NoTip.
  if (look.tip != nullptr) {
    action->setStatusTip(*look.tip == '\0' ? label : QString::fromUtf8(look.tip));
  }
  return action;
}

}  // namespace

// Each text must match the text of its row in createActions character for character, ellipsis
// included, since the two are joined only by a lookup. A text that matches no row is passed over
// without a message.
QStringList TMapMainWin::WaitingCommands() {
  QStringList list;
  for (const char* text : Waiting) list << QString::fromUtf8(text);
  return list;
}

// The key is the full text of the action: "&Quitter" is found, "Quitter" is not. The result is
// null for an unknown text, and also for the internal commands when InternalMode is off, so
// callers must test it unless the row is made unconditionally.
QAction* TMapMainWin::Action(const QString& text) const {
  const auto found = m_Actions.find(text);
  return found != m_Actions.end() ? found->second : nullptr;
}

// View and InternalMode must be set before this runs, as the rows connect to the first and test
// the second. It is meant for a single call: another one would build a second set of actions,
// replace the entries of m_Actions and append to ControlActions again.
void TMapMainWin::createActions() {
  LogInfo("Creation des actions");
  using W = TMapMainWin;
  using V = TMapView;
  // One row: the action, kept by its text, connected to the receiver's slot.
  auto add = [this](const char* text, auto* receiver, auto slot, const Look& look = {}) {
    QAction* action = NewAction(this, text, look);
    // The slot is a member pointer, so a wrong name or signature fails at compile time. An
    // overloaded slot must be narrowed with qOverload, because the auto parameter cannot choose
    // between overloads.
    connect(action, &QAction::triggered, receiver, slot);
    // Texts must be unique over both functions that fill the map: a second row with the same text
    // would take over the entry, leaving the first action alive but out of reach of Action().
    m_Actions[action->text()] = action;
    // Returned for the rows that also keep the action in a member or in ControlActions.
    return action;
  };

  // "&Fichier".
  add("&Nouveau projet", this, &W::newFile,
      {":/images/new.png", QKeySequence::New, "Crée un nouveau projet"});
  add("&Ouvrir un projet...", this, &W::open,
      {":/images/open.png", QKeySequence::Open, "Ouvre un projet existant"});
  add("&Enregistrer", this, &W::save,
      {":/images/save.png", QKeySequence::Save, "Enregistre le projet actif"});
  add("Enregistrer sous...", this, &W::saveAs,
      {nullptr, QKeySequence::SaveAs, "Enregistre le projet actif sous un nouveau nom"});
  // With NoTip the status tip stays unset; leaving the third value out would show "&Imprimer..."
  // with its ampersand.
  add("&Imprimer...", this, &W::filePrint, {":/images/fileprint.png", QKeySequence::Print, NoTip});
  add("Aperçu avant impression...", this, &W::filePrintPreview,
      {":/images/fileprint.png", {}, NoTip});
  add("&Export PDF...", this, &W::filePrintPDF, {":/images/exportpdf.png", "Ctrl+D", NoTip});
  // The application's slots are static functions: they are connected by name.
  auto addOnApp = [this](const char* text, const char* slot, const Look& look) {
    QAction* action = NewAction(this, text, look);
    // SIGNAL and SLOT are matched as strings at run time, so a misspelt slot name compiles and
    // only leaves a warning and a dead command.
    connect(action, SIGNAL(triggered()), qApp, slot);
    m_Actions[action->text()] = action;
  };
  // Closing the windows, instead of ending the event loop directly, gives each window its close
  // event, and a window may refuse it and keep the application open.
  addOnApp("&Quitter", SLOT(closeAllWindows()),
           {nullptr, "Ctrl+Q", "Ferme l'application ; propose d'enregistrer le projet"});
  // The loop variable is a reference to the pointer, so that the assignment fills RecentFileActs
  // itself and not a copy.
  for (QAction*& recent : RecentFileActs) {
    // These actions have no text yet and are not put into m_Actions, where they would all share
    // the empty key.
    recent = new QAction(this);
    // Hidden at the start, since an action without text would appear as a blank entry.
    recent->setVisible(false);
    connect(recent, &QAction::triggered, this, &W::openRecentFile);
  }

  // "Importer".
  add("Import d'un fichier Shapefile", this, &W::onImportShapefile);
  add("Import d'un répertoire Shapefile", this, &W::onImportShapefileFolder);
  add("Import d'un fichier MIF/MID", this, &W::onImportMifMid);
  add("Import d'un répertoire MIF/MID", this, &W::onImportMifMidFolder);
  add("Import d'un fichier GéoConcept", this, &W::onImportGeocon);
  add("Import d'un fichier DXF", this, &W::onImportDxf);
  add("Import d'un fichier GeoJSON", this, &W::onImportGeoJson);
  add("Import d'un répertoire GeoJSON", this, &W::onImportGeoJsonFolder);
  add("Import d'un fichier GeoPackage", this, &W::onImportGpkg);
  // Fully connected like its neighbours, but its text is in Waiting, so the last loop of this
  // function disables it. Removing the text from that list is enough to enable the command.
  add("Import d'un fichier CSV / TXT", this, &W::onImportCsv);
  // The null icon and the empty key only fill their places so that the tip can come third.
  add("Import d'un Tableau d'Assemblage", this, &W::onImportTa,
      {nullptr, {}, "Import d'une Tableau d'Assemblage"});
  add("Import d'un fichier GPX / KML", this, &W::onImportGpx);
  add("Import d'une image", this, &W::onImportImage);
  add("Import d'un répertoire d'images", this, &W::onImportImageFolder);
  add("Import d'un catalogue d'images", this, &W::onImportImageCatalog);
  add("Import d'un MNT", this, &W::onImportDtm);
  add("Import d'un répertoire de MNT", this, &W::onImportDtmFolder);
  add("Import d'un LAS/LAZ", this, &W::onImportLas);
  add("Connexion WMS", this, &W::onConnexionWms);
  add("Connexion PostgreSQL / PostGIS", this, &W::onImportPostgre);

  // "Exporter".
  add("Export Shapefile", this, &W::onExportShapefile, {nullptr, {}, "Export au format Shapefile"});
  add("Export MIF/MID", this, &W::onExportMifMid, {nullptr, {}, "Export au format MIF/MID"});
  add("Export GéoConcept", this, &W::onExportGeocon, {nullptr, {}, "Export au format GéoConcept"});
  // The slot opens its dialog in TMapMainWinExport.cpp, but the text is listed in Waiting, so the
  // action starts disabled all the same.
  add("Export KML", this, &W::onExportKml, {nullptr, {}, "Export au format KML"});
  add("Export CSV", this, &W::onExportCsv, {nullptr, {}, "Export au format CSV"});
  add("Export sous forme d'image", this, &W::onExportImage);
  // Writes one binary catalogue of the rasters that have an image file, drawn or not; the images
  // themselves are not copied.
  add("Export d'un catalogue d'images", this, &W::onExportImageCat);
  // Copies the image files and their side files to a folder, and unlike the catalogue takes only
  // drawn rasters of drawn classes.
  add("Export des fichiers raster", this, &W::onExportRasterFile);
  add("Export d'un découpage raster", this, &W::onExportDecoupage);
  add("Export de MNT", this, &W::onExportMnt);
  add("Export d'un découpage de MNT", this, &W::onExportDecoupageMnt);

  // "Annotations", on the view.
  add("Ouvrir un fichier d'annotations", View, &V::onOpenAnnotations,
      {nullptr, {}, "Ouverture d'un fichier d'annotations"});
  // The view receives the signal while the window still owns the action, so destroying the view
  // would end the connection and leave the action in place.
  add("Sauvegarder les annotations", View, &V::onSaveAnnotations,
      {nullptr, {}, "Sauvegarde les annotations dans un fichier"});
  add("Effacer toutes les annotations", View, &V::onClearAnnotations,
      {nullptr, {}, "Efface toutes les annotations"});
  add("Importer des annotations", View, &V::onImportAnnotations,
      {nullptr, {}, "Importe des annotations à partir d'un format SIG"});
  add("Exporter les annotations", View, &V::onExportAnnotations,
      {nullptr, {}, "Exporte les annotations dans un format SIG"});

  // "&Edition". "Couper" and "Coller" have no operation: they stay connected to nothing.
  UndoAct = add("Annuler", this, &W::UndoSelection,
                {":/images/undo.png", QKeySequence::Undo, "Annule la sélection en cours"});
  // Look is spelled out here because make_pair cannot deduce a type from a bare brace list, and
  // both pairs must have the same type for the loop over the list to compile.
  for (const auto& row :
       {std::make_pair("Couper", Look{":/images/cut.png", QKeySequence::Cut,
                                      "Copie la vue active dans le presse-papier"}),
        std::make_pair("Coller", Look{":/images/paste.png", QKeySequence::Paste,
                                      "Paste the clipboard's contents into the "
                                      "current selection"})}) {
    QAction* action = NewAction(this, row.first, row.second);
    // Stored even without a slot: the loop that disables actions further down fetches both by text
    // and does not test for null.
    m_Actions[action->text()] = action;
  }
  add("Copier", this, &W::onCopy,
      {":/images/copy.png", QKeySequence::Copy, "Copie la vue active dans le presse-papier"});
  // Kept in a member besides the map, like the other commands that act on the selection, and
  // disabled at the end of this function.
  UpdateRepresAct = add("Modifier la représentation", this, &W::UpdateRepres,
                        {nullptr, "Ctrl+R", "Modifie la représentation de la sélection"});
  DeleteRepresAct = add("Effacer la représentation", this, &W::DeleteRepres,
                        {nullptr, "Ctrl+T", "Efface la représentation de la sélection"});
  add("Afficher tous les objets", this, &W::showAll,
      {":/images/show_all.png", {}, "Affiche tous les objets qui ont été cachés"});
  // Works from the selection frame, not from the selected objects, and is not among the actions
  // disabled at the end, so it is available from the start.
  add("Cacher les objets hors cadre de sélection", this, &W::hideOut,
      {":/images/hide_out.png",
       {},
       "Rend invisibles tous les objets en dehors du cadre de sélection"});
  HideSelectOutAct = add("Cacher les objets hors sélection", this, &W::hideSelectOut,
                         {":/images/hide_out.png",
                          {},
                          "Rend invisibles tous les objets en dehors de la sélection active"});
  HideSelectOutStrictAct =
      add("Cacher les objets hors sélection (strict)", this, &W::hideSelectOutStrict,
          {":/images/hide_strict.png",
           {},
           "Rend invisibles tous les objets en dehors de la sélection active (strict)"});
  add("Masquer une classe", this, &W::MaskClass,
      {":/images/layer-mask.png", {}, "Masque une classe à partir de l'objet sélectionné"});
  // RemoveClass is overloaded; qOverload<> picks the form without parameters, the one a menu
  // command can call.
  add("Suppression d'une classe", this, qOverload<>(&W::RemoveClass),
      {":/images/delete.png", {}, "Supprime une classe d'objets chargée dans le projet"});
  add("Préférences", this, &W::Preferences,
      {":/images/settings.png", {}, "Préférences de l'application"});

  // "&Outils".
  add("Reprojection vectorielle...", this, &W::ReprojVector,
      {nullptr, {}, "Reprojection de données vectorielles"});
  add("Reprojection raster...", this, &W::ReprojRaster,
      {nullptr, {}, "Reprojection de données raster"});
  add("Reprojection de MNT...", this, &W::ReprojMnt, {nullptr, {}, "Reprojection de MNT"});
  add("Calculatrice géodésique...", this, &W::CalcGeod, {nullptr, {}, "Calculatrice géodésique"});
  add("Connexion WMS Inspire", this, &W::onWmscInspire);
  add("Connexion Sylvane", this, qOverload<>(&W::onWmscSylvane));
  add("Connexion Cadastre DGFIP", this, qOverload<>(&W::onWmsCadastre));
  add("Connexion OpenStreetMap", this, qOverload<>(&W::onConnexionOsm));
  add("Connexion VEK", this, &W::onConnexionVek);
  add("Connexion Talvique", this, &W::onConnexionTalvique);
  // The tip is given so that the status bar shows no ellipsis, which an empty tip would have
  // copied from the text.
  add("Navigation...", this, &W::Navigation, {nullptr, {}, "Navigation sur un réseau"});
  add("Conversion TIFF...", this, &W::TiffConverter, {nullptr, {}, "Conversion d'images TIFF"});
  add("Conversion JPEG2000...", this, &W::Jp2Converter,
      {nullptr, {}, "Conversion d'images JPEG2000"});
  add("Conversion ECW...", this, &W::EcwConverter, {nullptr, {}, "Conversion d'images ECW"});
  add("Création de labels...", this, &W::LabelCreator, {nullptr, {}, "Création de labels"});

  // "MNT" of "&Outils"; "MNT des valeurs extrêmes" is made but placed nowhere.
  add("Montée des eaux...", this, &W::FloodSimulator);
  add("Différence de MNT...", this, &W::DiffMnt, {nullptr, {}, "Différence de MNT"});
  add("Différence Z vecteur / Z MNT", this, &W::VectorZMnt);
  add("Statistiques sur les MNT...", this, &W::StatMnt, {nullptr, {}, "Statistiques sur les MNT"});
  add("Cacher les objets > Z0...", this, &W::ViewVectorZMnt,
      {nullptr, {}, "Cacher les objets au dessus d'un Z0"});
  add("Détecter les DZ importants", this, &W::DeltaZMaxMnt);
  add("Attribuer des Z aux vecteurs", this, &W::VectorZAttribMnt);
  add("Transformation Vecteurs -> MNT", this, &W::Vector2Mnt);
  add("Vecteurs d'écoulement", this, &W::FlowVector);
  add("Recherche d'une isohypse", this, &W::FindIsohypse);
  add("Export STL", this, &W::ExportSTL, {nullptr, {}, "Export au format STL"});
  add("Calcul des Zmin/Zmax", this, &W::ZminZmax);
  add("MNT des valeurs extrêmes", this, &W::ZMaxMnt);

  // "LAS" of "&Outils".
  add("Transformation LAS -> MNT", this, &W::Las2Mnt);
  // A bare letter as shortcut, with no modifier. The action is in Waiting, and a disabled action
  // does not respond to its shortcut, so the key does nothing until the command is enabled.
  add("Profil LAS", this, &W::LasProfile, {nullptr, "P"});
  add("Extraction LAS", this, &W::LasExtractor);
  add("Analyse de fichiers LAS", this, &W::LasAnalyser);

  // The control actions, in their menu's order; the first four only in the internal mode.
  if (InternalMode) {
    // Outside the internal mode these four actions do not exist, although Waiting still names
    // them; this is why the loop over the waiting commands tests for null.
    ControlActions.push_back(add("Test", this, &W::Test, {nullptr, {}, "Fonction test"}));
    ControlActions.push_back(add("Traitement FNZ Vecteur->Image", this, &W::TestExportVectorFNZ,
                                 {nullptr, {}, "Création d'un rendu FNZ Image"}));
    ControlActions.push_back(add("Traitement XGV", this, &W::TestExportXgv,
                                 {nullptr, {}, "Création des grilles Fundara Vecteur"}));
    ControlActions.push_back(add("Traitement XGI", this, &W::TestExportXgi,
                                 {nullptr, {}, "Création des grilles Fundara Image"}));
  }
  // Positions in ControlActions depend on the mode: this action is at index 4 of 14 in the
  // internal mode and at index 0 of 10 otherwise. Find a control command by its text, not by its
  // index.
  ControlActions.push_back(
      add("Z aberrants", this, &W::TestZSol, {nullptr, {}, "Recherche des Z aberrants"}));
  ControlActions.push_back(add("Longueur des objets", this, &W::TestLength));
  ControlActions.push_back(
      add("Doublons", this, &W::TestDoublon, {nullptr, {}, "Recherche des doublons"}));
  ControlActions.push_back(add("Auto-intersections", this, &W::TestAutoIntersection,
                               {nullptr, {}, "Recherche des auto-intersections"}));
  ControlActions.push_back(add("Auto-coupures", this, &W::TestAutoCoupure,
                               {nullptr, {}, "Recherche des auto-coupures"}));
  ControlActions.push_back(add("Nombre de points", this, &W::TestNbPoint,
                               {nullptr, {}, "Recherche du nombre de points"}));
  ControlActions.push_back(add("Tronçons non connectés", this, &W::TestFindConnection2D,
                               {nullptr, {}, "Recherche des Tronçons non connectés"}));
  ControlActions.push_back(add("Statistiques sur un attribut", this, &W::TestStatAttribut));
  ControlActions.push_back(add("Appariement", this, &W::TestAppariement));
  ControlActions.push_back(add("Fusion de classe", this, &W::TestFusionClass));

  // "&Affichage" (placed by the layout) and "&Aide".
  AnaglyphAct = add("&Anaglyphes", this, &W::ShowAnaglyph,
                    {nullptr, {}, "Affiche la fenêtre d'affichage en anaglyphes"});
  FullScreenAct = add("&Plein écran", this, &W::SetFullScreen,
                      {nullptr, "F12", "Affiche Velmor en plein écran"});
  add("&Contenu", this, &W::help, {nullptr, "F1", "Affiche l'aide d'Velmor"});
  add("&A propos...", this, &W::about, {nullptr, {}, "Affiche des informations sur le programme"});
  addOnApp("A propose de &Qt", SLOT(aboutQt()), {nullptr, {}, "Affiche des informations sur Qt"});

  // Tool bar "Outils géographiques" only.
  add("Affichage à pleine résolution", View, &V::ZoomImage,
      {":/images/full_resolution.png",
       {},
       "Fixe l'échelle en fonction de la résolution des images"});
  // No tip is given, so the status tip repeats the text.
  add("Zoom sur l'ensemble du chantier", this, &W::ZoomTotal, {":/images/earth.png"});
  add("Synchronisation avec Google Maps", this, &W::onGoogle, {":/images/google.png"});
  add("Synchronisation avec Bing Maps", this, &W::onVirtualEarth, {":/images/bing.png"});
  add("Synchronisation avec le Sylvane", this, &W::onSylvane, {":/images/sylvane.png"});
  // The text must differ from "Connexion OpenStreetMap" above, which is another command with
  // another slot; the map tells them apart by text alone.
  add("Synchronisation avec OpenStreetMap", this, &W::onOpenStreetMap,
      {":/images/osm_logo_small.png"});
  add("Recherche sur Internet", this, &W::onWikipedia, {":/images/edit-find.png"});

  // Made checkable here because NewAction builds plain actions. The triggered signal carries the
  // new checked state, which a slot with a bool parameter receives.
  AnaglyphAct->setCheckable(true);
  FullScreenAct->setCheckable(true);
  // "Couper" and "Coller" have no member, so they are looked up by text. The seven rows are made
  // whatever the mode, which is what allows the loop to use the pointers untested; a row moved
  // under InternalMode would break that.
  for (QAction* action : {UndoAct, UpdateRepresAct, DeleteRepresAct, HideSelectOutAct,
                          HideSelectOutStrictAct, Action("Couper"), Action("Coller")}) {
    action->setEnabled(false);
  }
  // Must follow the rows above, since an action not made yet is not found and would stay enabled.
  // It also comes before the tool bar modes are created, so listing one of their texts in Waiting
  // would have no effect.
  for (const QString& text : WaitingCommands()) {
    if (QAction* action = Action(text)) action->setEnabled(false);
  }

  // Called last, so that neither disabling loop reaches the interaction modes: they start enabled.
  createToolBarActions();
}

void TMapMainWin::createToolBarActions() {
  LogInfo("Creation des actions des barres d'outils");
  using V = TMapView;
  auto* group = new QActionGroup(this);
  // Checking one checkable member unchecks the previous one, so the rows and the slots need no
  // code to release the old button.
  group->setExclusive(true);
  // The interaction modes: one exclusive group over both tool bars. Deleting an
  // annotation is a member that is not checkable, so it leaves the checked mode alone.
  auto add = [this, group](const char* text, auto slot, const Look& look, bool checkable) {
    // The group, not the window, is passed as parent, and that alone makes the action a member.
    // With the window as parent the buttons would no longer exclude each other.
    QAction* action = NewAction(group, text, look);
    // Connected to triggered, which a user's click emits but setChecked does not, so changing the
    // check mark from code does not call the view's slot.
    connect(action, &QAction::triggered, View, slot);
    action->setCheckable(checkable);
    // The same map as in createActions, so these texts must not repeat one used there.
    m_Actions[action->text()] = action;
    return action;
  };
  // The initial check mark is set once the helper has made the action checkable, as setChecked has
  // no visible effect before that. It only marks the button: ModeHand is not called here.
  add("Mode déplacement normal", &V::ModeHand,
      {":/images/move.png",
       {},
       "Bouton gauche : déplacement ; Shift + Bouton gauche : sélection ; Ctrl + Bouton gauche "
       ": zoom"},
      true)
      ->setChecked(true);
  add("Outil de sélection", &V::ModeSelect, {":/images/select.png"}, true);
  // The text itself explains the two mouse buttons, and with no tip given it serves as the status
  // tip too.
  add("Zoom (avant : bouton gauche ; arrière : bouton droit)", &V::ModeZoom, {":/images/zoom.png"},
      true);
  add("Sélection et modification d'une annotation", &V::ModeTransform, {":/images/transform.png"},
      true);
  // The only row that passes false: a click runs DeleteAnnotation once, and the mode that was
  // checked stays checked.
  add("Destruction d'une annotation", &V::DeleteAnnotation, {":/images/delete.png"}, false);
  add("Dessin d'une polyligne", &V::ModePolyline, {":/images/draw-polyline.png"}, true);
  add("Dessin d'un polygone", &V::ModePolygon,
      {":/images/draw-polygon.png", {}, "Dessin d'une polygone"}, true);
  add("Dessin d'une ellipse", &V::ModeEllipse, {":/images/draw-ellipse.png"}, true);
  add("Dessin d'un rectangle", &V::ModeRect, {":/images/draw-rectangle.png"}, true);
  add("Dessin d'un texte", &V::ModeText, {":/images/draw-text.png"}, true);
  add("Dessin d'une flèche", &V::ModeArrow, {":/images/draw-arrow.png"}, true);
  // The drawing modes differ only in text, slot and icon. A further mode needs a text not yet used
  // and true as last value, or its button would not show as the current mode.
  add("Dessin d'une courbe", &V::ModeCurve, {":/images/draw-curve.png"}, true);
}
