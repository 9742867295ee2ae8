// The window's commands: the action catalogue, the menus, the tool bars with the scale
// box, and the status bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidgetAction>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "TAnaglyphDlg.h"
#include "TMapView.h"
#include "TestArtifacts.h"
#include "WindowHarness.h"
#include "XAnnotation.h"

// Readable failures for the lists of texts compared below.
static void PrintTo(const QStringList& list, std::ostream* out) {
  *out << "\n  " << list.join("\n  ").toStdString();
}

namespace {

using vtest::MainWinTest;
using W = TMapMainWin;
using V = TMapView;
using Slot = std::function<bool(W&, QAction*)>;

// The row's connection, undone with the same function pointer: true only when the
// action's triggered() went to exactly that slot of that receiver.
template <class S>
Slot Win(S slot) {
  // The lambda keeps its own copy of the member pointer, so a row can outlive the call that built
  // it. Qt compares that pointer with the stored connection: a connection made through a lambda or
  // through SLOT() text does not match and gives false. A true result also means the connection is
  // gone, so the action no longer reaches that slot in this window.
  return [slot](W& w, QAction* a) { return QObject::disconnect(a, &QAction::triggered, &w, slot); };
}
template <class S>
Slot OnView(S slot) {
  return [slot](W& w, QAction* a) {
    // The view is read from the window when the check runs, not when the table is built: the rows
    // exist before any window does and serve two windows in turn.
    return QObject::disconnect(a, &QAction::triggered, w.View, slot);
  };
}
// The application's slots are static: their connections are made by name.
Slot OnApp(const char* slot) {
  // The receiver is the application object, so the window argument stays unnamed. The text comes
  // from the SLOT() macro, a literal, so keeping the bare pointer is enough.
  return [slot](W&, QAction* a) { return QObject::disconnect(a, SIGNAL(triggered()), qApp, slot); };
}
// An empty std::function converts to false; the table test relies on this to tell a row without a
// connection from one whose slot must be found.
const Slot NoSlot;

// The shortcut of a row: a standard key, a written sequence, or none.
struct Key {
  // With neither field set, Expected() gives an empty list, which matches an action without
  // shortcuts. A {} in a row ends up here.
  Key() = default;
  // Implicit, so that a row can name QKeySequence::New directly in the key's place.
  Key(QKeySequence::StandardKey standard) : standard(standard) {}  // NOLINT: implicit
  // Implicit as well, for rows that write "Ctrl+D" or "F12". The pointer is kept, not the
  // characters, so the text must be a literal or live as long as the row.
  Key(const char* text) : text(text) {}                            // NOLINT: implicit
  QList<QKeySequence> Expected() const {
    // A standard key goes first and yields the platform's whole list of bindings, which may hold
    // several sequences or none, so the expectation follows the machine the test runs on.
    if (standard != QKeySequence::UnknownKey) return QKeySequence::keyBindings(standard);
    // A written sequence gives a list of one: "Ctrl+D" becomes {Ctrl+D}.
    if (text != nullptr) return {QKeySequence(QString::fromLatin1(text))};
    return {};
  }
  // UnknownKey marks "no standard key" and sends Expected() on to the text.
  QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
  const char* text = nullptr;
};

// Bit values: Checked is 3 because it includes the Checkable bit 1, so a checked row passes the
// checkable test too (3 & 1 = 1), while a merely checkable row (1) is not equal to Checked.
// Disabled has its own bit, 4.
enum State { Plain = 0, Checkable = 1, Checked = 3, Disabled = 4 };
const char* const SameTip = "";  // the status tip is the text
// Null stands for an action with no status tip at all; it must be tested before the first
// character of a tip is read.
const char* const NoTip = nullptr;

// An aggregate filled by position: the order of the fields is the order of the columns below, and
// fields left out at the end take their defaults. {"Connexion VEK", Win(...)} thus means no icon,
// no shortcut, a tip equal to the text, a plain enabled action and no mode group.
struct Row {
  // UTF-8, mnemonic ampersand included. It is both the expected label and the key by which the
  // window is asked for the action, so one changed letter makes the lookup fail.
  const char* text;
  Slot slot;
  // A resource path, or null when the action must have no icon.
  const char* icon = nullptr;
  Key key = {};
  const char* tip = SameTip;
  // A combination of State bits, hence an int. A command disabled because it is in
  // WaitingCommands() needs no Disabled here: the test takes that list into account by itself.
  int state = Plain;
  bool mode = false;  // a member of the mode group
};

// Every action of the catalogue, menu by menu, then the tool bars' own.
std::vector<Row> CatalogueRows() {
  // Stands in the icon column for rows without an icon that still have to fill a later column.
  const char* ico = nullptr;
  // qOverload<>() selects the slot without parameters, as the comparison of member pointers needs
  // one definite overload. The order of the rows has no effect on the lookups, but the number
  // matters: the test derives the expected count of the window's own actions from the rows it
  // visits, so a new command needs a new row.
  return {
      {"&Nouveau projet", Win(&W::newFile), ":/images/new.png", QKeySequence::New,
       "Crée un nouveau projet"},
      {"&Ouvrir un projet...", Win(&W::open), ":/images/open.png", QKeySequence::Open,
       "Ouvre un projet existant"},
      {"&Enregistrer", Win(&W::save), ":/images/save.png", QKeySequence::Save,
       "Enregistre le projet actif"},
      {"Enregistrer sous...", Win(&W::saveAs), ico, QKeySequence::SaveAs,
       "Enregistre le projet actif sous un nouveau nom"},
      {"&Imprimer...", Win(&W::filePrint), ":/images/fileprint.png", QKeySequence::Print, NoTip},
      {"Aperçu avant impression...",
       Win(&W::filePrintPreview),
       ":/images/fileprint.png",
       {},
       NoTip},
      {"&Export PDF...", Win(&W::filePrintPDF), ":/images/exportpdf.png", "Ctrl+D", NoTip},
      {"&Quitter", OnApp(SLOT(closeAllWindows())), ico, "Ctrl+Q",
       "Ferme l'application ; propose d'enregistrer le projet"},
      {"Import d'un fichier Shapefile", Win(&W::onImportShapefile)},
      {"Import d'un répertoire Shapefile", Win(&W::onImportShapefileFolder)},
      {"Import d'un fichier MIF/MID", Win(&W::onImportMifMid)},
      {"Import d'un répertoire MIF/MID", Win(&W::onImportMifMidFolder)},
      {"Import d'un fichier GéoConcept", Win(&W::onImportGeocon)},
      {"Import d'un fichier DXF", Win(&W::onImportDxf)},
      {"Import d'un fichier GeoJSON", Win(&W::onImportGeoJson)},
      {"Import d'un répertoire GeoJSON", Win(&W::onImportGeoJsonFolder)},
      {"Import d'un fichier GeoPackage", Win(&W::onImportGpkg)},
      {"Import d'un fichier CSV / TXT", Win(&W::onImportCsv)},
      {"Import d'un Tableau d'Assemblage",
       Win(&W::onImportTa),
       ico,
       {},
       "Import d'une Tableau d'Assemblage"},
      {"Import d'un fichier GPX / KML", Win(&W::onImportGpx)},
      {"Import d'une image", Win(&W::onImportImage)},
      {"Import d'un répertoire d'images", Win(&W::onImportImageFolder)},
      {"Import d'un catalogue d'images", Win(&W::onImportImageCatalog)},
      {"Import d'un MNT", Win(&W::onImportDtm)},
      {"Import d'un répertoire de MNT", Win(&W::onImportDtmFolder)},
      {"Import d'un LAS/LAZ", Win(&W::onImportLas)},
      {"Connexion WMS", Win(&W::onConnexionWms)},
      {"Connexion PostgreSQL / PostGIS", Win(&W::onImportPostgre)},
      {"Export Shapefile", Win(&W::onExportShapefile), ico, {}, "Export au format Shapefile"},
      {"Export MIF/MID", Win(&W::onExportMifMid), ico, {}, "Export au format MIF/MID"},
      {"Export GéoConcept", Win(&W::onExportGeocon), ico, {}, "Export au format GéoConcept"},
      {"Export KML", Win(&W::onExportKml), ico, {}, "Export au format KML"},
      {"Export CSV", Win(&W::onExportCsv), ico, {}, "Export au format CSV"},
      {"Export sous forme d'image", Win(&W::onExportImage)},
      {"Export d'un catalogue d'images", Win(&W::onExportImageCat)},
      {"Export des fichiers raster", Win(&W::onExportRasterFile)},
      {"Export d'un découpage raster", Win(&W::onExportDecoupage)},
      {"Export de MNT", Win(&W::onExportMnt)},
      {"Export d'un découpage de MNT", Win(&W::onExportDecoupageMnt)},
      {"Ouvrir un fichier d'annotations",
       OnView(&V::onOpenAnnotations),
       ico,
       {},
       "Ouverture d'un fichier d'annotations"},
      {"Sauvegarder les annotations",
       OnView(&V::onSaveAnnotations),
       ico,
       {},
       "Sauvegarde les annotations dans un fichier"},
      {"Effacer toutes les annotations",
       OnView(&V::onClearAnnotations),
       ico,
       {},
       "Efface toutes les annotations"},
      {"Importer des annotations",
       OnView(&V::onImportAnnotations),
       ico,
       {},
       "Importe des annotations à partir d'un format SIG"},
      {"Exporter les annotations",
       OnView(&V::onExportAnnotations),
       ico,
       {},
       "Exporte les annotations dans un format SIG"},
      {"Annuler", Win(&W::UndoSelection), ":/images/undo.png", QKeySequence::Undo,
       "Annule la sélection en cours", Disabled},
      {"Couper", NoSlot, ":/images/cut.png", QKeySequence::Cut,
       "Copie la vue active dans le presse-papier", Disabled},
      {"Copier", Win(&W::onCopy), ":/images/copy.png", QKeySequence::Copy,
       "Copie la vue active dans le presse-papier"},
      {"Coller", NoSlot, ":/images/paste.png", QKeySequence::Paste,
       "Paste the clipboard's contents into the current selection", Disabled},
      {"Modifier la représentation", Win(&W::UpdateRepres), ico, "Ctrl+R",
       "Modifie la représentation de la sélection", Disabled},
      {"Effacer la représentation", Win(&W::DeleteRepres), ico, "Ctrl+T",
       "Efface la représentation de la sélection", Disabled},
      {"Afficher tous les objets",
       Win(&W::showAll),
       ":/images/show_all.png",
       {},
       "Affiche tous les objets qui ont été cachés"},
      {"Cacher les objets hors cadre de sélection",
       Win(&W::hideOut),
       ":/images/hide_out.png",
       {},
       "Rend invisibles tous les objets en dehors du cadre de sélection"},
      {"Cacher les objets hors sélection",
       Win(&W::hideSelectOut),
       ":/images/hide_out.png",
       {},
       "Rend invisibles tous les objets en dehors de la sélection active",
       Disabled},
      {"Cacher les objets hors sélection (strict)",
       Win(&W::hideSelectOutStrict),
       ":/images/hide_strict.png",
       {},
       "Rend invisibles tous les objets en dehors de la sélection active (strict)",
       Disabled},
      {"Masquer une classe",
       Win(&W::MaskClass),
       ":/images/layer-mask.png",
       {},
       "Masque une classe à partir de l'objet sélectionné"},
      {"Suppression d'une classe",
       Win(qOverload<>(&W::RemoveClass)),
       ":/images/delete.png",
       {},
       "Supprime une classe d'objets chargée dans le projet"},
      {"Préférences",
       Win(&W::Preferences),
       ":/images/settings.png",
       {},
       "Préférences de l'application"},
      {"Reprojection vectorielle...",
       Win(&W::ReprojVector),
       ico,
       {},
       "Reprojection de données vectorielles"},
      {"Reprojection raster...", Win(&W::ReprojRaster), ico, {}, "Reprojection de données raster"},
      {"Reprojection de MNT...", Win(&W::ReprojMnt), ico, {}, "Reprojection de MNT"},
      {"Calculatrice géodésique...", Win(&W::CalcGeod), ico, {}, "Calculatrice géodésique"},
      {"Connexion WMS Inspire", Win(&W::onWmscInspire)},
      {"Connexion Sylvane", Win(qOverload<>(&W::onWmscSylvane))},
      {"Connexion Cadastre DGFIP", Win(qOverload<>(&W::onWmsCadastre))},
      {"Connexion OpenStreetMap", Win(qOverload<>(&W::onConnexionOsm))},
      {"Connexion VEK", Win(&W::onConnexionVek)},
      {"Connexion Talvique", Win(&W::onConnexionTalvique)},
      {"Navigation...", Win(&W::Navigation), ico, {}, "Navigation sur un réseau"},
      {"Conversion TIFF...", Win(&W::TiffConverter), ico, {}, "Conversion d'images TIFF"},
      {"Conversion JPEG2000...", Win(&W::Jp2Converter), ico, {}, "Conversion d'images JPEG2000"},
      {"Conversion ECW...", Win(&W::EcwConverter), ico, {}, "Conversion d'images ECW"},
      {"Création de labels...", Win(&W::LabelCreator), ico, {}, "Création de labels"},
      {"Montée des eaux...", Win(&W::FloodSimulator)},
      {"Différence de MNT...", Win(&W::DiffMnt), ico, {}, "Différence de MNT"},
      {"Différence Z vecteur / Z MNT", Win(&W::VectorZMnt)},
      {"Statistiques sur les MNT...", Win(&W::StatMnt), ico, {}, "Statistiques sur les MNT"},
      {"Cacher les objets > Z0...",
       Win(&W::ViewVectorZMnt),
       ico,
       {},
       "Cacher les objets au dessus d'un Z0"},
      {"Détecter les DZ importants", Win(&W::DeltaZMaxMnt)},
      {"Attribuer des Z aux vecteurs", Win(&W::VectorZAttribMnt)},
      {"Transformation Vecteurs -> MNT", Win(&W::Vector2Mnt)},
      {"Vecteurs d'écoulement", Win(&W::FlowVector)},
      {"Recherche d'une isohypse", Win(&W::FindIsohypse)},
      {"Export STL", Win(&W::ExportSTL), ico, {}, "Export au format STL"},
      {"Calcul des Zmin/Zmax", Win(&W::ZminZmax)},
      {"MNT des valeurs extrêmes", Win(&W::ZMaxMnt)},
      {"Transformation LAS -> MNT", Win(&W::Las2Mnt)},
      {"Profil LAS", Win(&W::LasProfile), ico, "P"},
      {"Extraction LAS", Win(&W::LasExtractor)},
      {"Analyse de fichiers LAS", Win(&W::LasAnalyser)},
      {"Test", Win(&W::Test), ico, {}, "Fonction test"},
      {"Traitement FNZ Vecteur->Image",
       Win(&W::TestExportVectorFNZ),
       ico,
       {},
       "Création d'un rendu FNZ Image"},
      {"Traitement XGV", Win(&W::TestExportXgv), ico, {}, "Création des grilles Fundara Vecteur"},
      {"Traitement XGI", Win(&W::TestExportXgi), ico, {}, "Création des grilles Fundara Image"},
      {"Z aberrants", Win(&W::TestZSol), ico, {}, "Recherche des Z aberrants"},
      {"Longueur des objets", Win(&W::TestLength)},
      {"Doublons", Win(&W::TestDoublon), ico, {}, "Recherche des doublons"},
      {"Auto-intersections",
       Win(&W::TestAutoIntersection),
       ico,
       {},
       "Recherche des auto-intersections"},
      {"Auto-coupures", Win(&W::TestAutoCoupure), ico, {}, "Recherche des auto-coupures"},
      {"Nombre de points", Win(&W::TestNbPoint), ico, {}, "Recherche du nombre de points"},
      {"Tronçons non connectés",
       Win(&W::TestFindConnection2D),
       ico,
       {},
       "Recherche des Tronçons non connectés"},
      {"Statistiques sur un attribut", Win(&W::TestStatAttribut)},
      {"Appariement", Win(&W::TestAppariement)},
      {"Fusion de classe", Win(&W::TestFusionClass)},
      {"&Anaglyphes",
       Win(&W::ShowAnaglyph),
       ico,
       {},
       "Affiche la fenêtre d'affichage en anaglyphes",
       Checkable},
      {"&Plein écran", Win(&W::SetFullScreen), ico, "F12", "Affiche Velmor en plein écran",
       Checkable},
      {"&Contenu", Win(&W::help), ico, "F1", "Affiche l'aide d'Velmor"},
      {"&A propos...", Win(&W::about), ico, {}, "Affiche des informations sur le programme"},
      {"A propose de &Qt", OnApp(SLOT(aboutQt())), ico, {}, "Affiche des informations sur Qt"},
      {"Affichage à pleine résolution",
       OnView(&V::ZoomImage),
       ":/images/full_resolution.png",
       {},
       "Fixe l'échelle en fonction de la résolution des images"},
      {"Zoom sur l'ensemble du chantier", Win(&W::ZoomTotal), ":/images/earth.png"},
      {"Synchronisation avec Google Maps", Win(&W::onGoogle), ":/images/google.png"},
      {"Synchronisation avec Bing Maps", Win(&W::onVirtualEarth), ":/images/bing.png"},
      {"Synchronisation avec le Sylvane", Win(&W::onSylvane), ":/images/sylvane.png"},
      {"Synchronisation avec OpenStreetMap", Win(&W::onOpenStreetMap),
       ":/images/osm_logo_small.png"},
      {"Recherche sur Internet", Win(&W::onWikipedia), ":/images/edit-find.png"},
      {"Mode déplacement normal",
       OnView(&V::ModeHand),
       ":/images/move.png",
       {},
       "Bouton gauche : déplacement ; Shift + Bouton gauche : sélection ; Ctrl + Bouton gauche : "
       "zoom",
       Checked,
       true},
      {"Outil de sélection",
       OnView(&V::ModeSelect),
       ":/images/select.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Zoom (avant : bouton gauche ; arrière : bouton droit)",
       OnView(&V::ModeZoom),
       ":/images/zoom.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Sélection et modification d'une annotation",
       OnView(&V::ModeTransform),
       ":/images/transform.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Destruction d'une annotation",
       OnView(&V::DeleteAnnotation),
       ":/images/delete.png",
       {},
       SameTip,
       Plain,
       true},
      {"Dessin d'une polyligne",
       OnView(&V::ModePolyline),
       ":/images/draw-polyline.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Dessin d'un polygone",
       OnView(&V::ModePolygon),
       ":/images/draw-polygon.png",
       {},
       "Dessin d'une polygone",
       Checkable,
       true},
      {"Dessin d'une ellipse",
       OnView(&V::ModeEllipse),
       ":/images/draw-ellipse.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Dessin d'un rectangle",
       OnView(&V::ModeRect),
       ":/images/draw-rectangle.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Dessin d'un texte",
       OnView(&V::ModeText),
       ":/images/draw-text.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Dessin d'une flèche",
       OnView(&V::ModeArrow),
       ":/images/draw-arrow.png",
       {},
       SameTip,
       Checkable,
       true},
      {"Dessin d'une courbe",
       OnView(&V::ModeCurve),
       ":/images/draw-curve.png",
       {},
       SameTip,
       Checkable,
       true},
  };
}

// Used in two ways: the table test expects these texts to be absent in normal mode, and
// GoldenMenus puts them, in this order, at the head of the control submenu.
const QStringList InternalOnly = {"Test", "Traitement FNZ Vecteur->Image", "Traitement XGV",
                                  "Traitement XGI"};

// The actions the window made itself (the catalogue but the modes, the recent files).
QList<QAction*> OwnActions(W& w) { return w.findChildren<QAction*>(Qt::FindDirectChildrenOnly); }

// Checks the table against a real window in both start modes. Each row is looked up by its text,
// its properties are compared, and last its connection is undone to prove where it led; the totals
// afterwards catch actions that have no row.
TEST_F(MainWinTest, ActionTableRowByRow) {
  const std::vector<Row> rows = CatalogueRows();
  const QStringList waiting = W::WaitingCommands();
  // Two windows in turn: the unique_ptr destroys the first at the end of its pass, before the
  // second is started.
  for (const bool internal : {true, false}) {
    SCOPED_TRACE(internal ? "-xuvmode" : "normal mode");
    std::unique_ptr<W> window(Start(internal ? QStringList{"-xuvmode"} : QStringList{}));
    W& w = *window;
    int ownRows = 0;
    QActionGroup* group = nullptr;
    for (const Row& row : rows) {
      const QString text = QString::fromUtf8(row.text);
      SCOPED_TRACE(text.toStdString());
      // The mode actions are children of the group rather than of the window, and this lookup has
      // to find them as well.
      QAction* a = w.Action(text);
      // In normal mode the four internal commands must not exist. The continue also keeps them out
      // of ownRows, so the total below fits both modes.
      if (!internal && InternalOnly.contains(text)) {
        EXPECT_EQ(a, nullptr);
        continue;
      }
      // Fatal, unlike the checks that follow: they all dereference the action, so the test ends at
      // the first missing one.
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->text(), text);
      if (row.icon != nullptr) {
        // The file is checked separately because a QIcon built from a path that does not exist can
        // still report itself as not null.
        EXPECT_TRUE(QFile::exists(row.icon)) << row.icon;
        EXPECT_FALSE(a->icon().isNull());
      } else {
        EXPECT_TRUE(a->icon().isNull());
      }
      // Compares complete lists, order included, so an extra or missing alternative binding fails
      // too.
      EXPECT_EQ(a->shortcuts(), row.key.Expected());
      // Three cases, null tested first because the second reads a character. "&Imprimer..." has
      // NoTip and expects an empty tip; "Outil de sélection" has SameTip and expects its own text;
      // "Dessin d'un polygone" carries a tip that differs from its label, so the tip is written
      // out and compared as it stands.
      EXPECT_EQ(a->statusTip(), row.tip == nullptr ? QString()
                                : *row.tip == '\0' ? text
                                                   : QString::fromUtf8(row.tip));
      EXPECT_EQ(a->isCheckable(), (row.state & Checkable) != 0);
      // Equality instead of a bit test: Checkable shares bit 1 with Checked, so a masked test
      // would take 1 for checked. Of the twelve modes the hand mode alone carries 3, which makes
      // it the starting mode.
      EXPECT_EQ(a->isChecked(), row.state == Checked);
      // Two independent reasons to be disabled: the row's own bit, or a place in the waiting list.
      EXPECT_EQ(a->isEnabled(), (row.state & Disabled) == 0 && !waiting.contains(text));
      EXPECT_TRUE(a->isVisible());
      if (row.mode) {
        ASSERT_NE(a->actionGroup(), nullptr);
        // The first mode row supplies the group to which the later ones are compared; it is kept
        // after the loop for the checks on the group itself.
        if (group == nullptr) group = a->actionGroup();
        EXPECT_EQ(a->actionGroup(), group);
        EXPECT_EQ(a->parent(), group);
      } else {
        // Ordinary actions hang directly on the window, which is what OwnActions counts.
        EXPECT_EQ(a->parent(), &w);
        EXPECT_EQ(a->actionGroup(), nullptr);
        ownRows++;
      }
      if (row.slot) {
        // Undoes the connection as it checks it, so nothing after this point may trigger the
        // action and expect its command to run.
        EXPECT_TRUE(row.slot(w, a));
      } else {
        // "Couper" and "Coller": connected to nothing of the window, the view or the
        // application (the menus and tool bars that show an action follow it themselves).
        for (const QObject* receiver : {static_cast<QObject*>(&w), static_cast<QObject*>(w.View),
                                        static_cast<QObject*>(qApp)}) {
          // A null slot means any slot of this receiver; false therefore says that there was no
          // connection to it at all.
          EXPECT_FALSE(QObject::disconnect(a, &QAction::triggered, receiver, nullptr));
        }
      }
    }
    // Without a mode row the pointer would still be null and the next lines would dereference it.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parent(), &w);
    EXPECT_TRUE(group->isExclusive());
    // Twelve rows carry the mode flag and each was found in this group, so an equal size rules out
    // a member that the table lacks.
    EXPECT_EQ(group->actions().size(), 12);
    // Nothing beyond the table: the rows and the five recent files.
    EXPECT_EQ(OwnActions(w).size(), ownRows + 5);

    QStringList control;
    for (QAction* a : w.ControlActions) control << a->text();
    // Ten control commands, plus the four of InternalOnly in front of them in internal mode.
    EXPECT_EQ(control.size(), internal ? 14 : 10);
    EXPECT_EQ(control.value(0), internal ? "Test" : "Z aberrants");
    // The same command in both modes: the four internal entries push it from index 0 to index 4.
    EXPECT_EQ(control.value(internal ? 4 : 0), "Z aberrants");
    EXPECT_EQ(control.last(), "Fusion de classe");

    // The five entries exist from the start, hidden and without text, and are already connected;
    // showing a recent file takes only a text and a visibility change, as the file menu test does.
    for (QAction* recent : w.RecentFileActs) {
      ASSERT_NE(recent, nullptr);
      EXPECT_FALSE(recent->isVisible());
      EXPECT_TRUE(recent->text().isEmpty());
      EXPECT_TRUE(recent->icon().isNull());
      EXPECT_EQ(recent->parent(), &w);
      EXPECT_TRUE(QObject::disconnect(recent, &QAction::triggered, &w, &W::openRecentFile));
    }
  }
}

// The list of commands still to come names actions of the catalogue, and those exactly
// are the disabled ones beyond the five the selection enables.
TEST_F(MainWinTest, WaitingCommandsAreExactlyTheDisabledOnes) {
  // Started in internal mode because the catalogue is complete there: a waiting command that is
  // also internal can then be found by its text.
  std::unique_ptr<W> window(Start({"-xuvmode"}));
  const QStringList waiting = W::WaitingCommands();
  for (const QString& text : waiting)
    EXPECT_NE(window->Action(text), nullptr) << text.toStdString();
  // The seven rows marked Disabled in the table. They may be disabled without being in the waiting
  // list, so they are taken out of both sides before the comparison.
  const QStringList selectionStates = {"Annuler",
                                       "Couper",
                                       "Coller",
                                       "Modifier la représentation",
                                       "Effacer la représentation",
                                       "Cacher les objets hors sélection",
                                       "Cacher les objets hors sélection (strict)"};
  QStringList disabled;
  // Recursive, so it reaches the mode actions below the group, but it also meets actions of menus,
  // docks and other widgets.
  for (QAction* a : window->findChildren<QAction*>()) {
    // The lookup has to return this very object; that drops actions which are not in the
    // catalogue, even when they share a text with one that is.
    if (window->Action(a->text()) == a && !a->isEnabled() && !selectionStates.contains(a->text())) {
      disabled << a->text();
    }
  }
  QStringList expected = waiting;
  // Works on a copy, as the untouched list is needed again for the duplicate check.
  for (const QString& text : selectionStates) expected.removeAll(text);
  // Both sides are sorted because the order of child objects has nothing to do with the order of
  // the waiting list.
  disabled.sort();
  expected.sort();
  EXPECT_EQ(disabled.join('\n').toStdString(), expected.join('\n').toStdString());
  QStringList unique = waiting;
  // removeDuplicates returns how many entries it removed. The comparison above cannot see a
  // repeated selection command, since removeAll takes out all its copies at once.
  EXPECT_EQ(unique.removeDuplicates(), 0);
}

// The menu as text: items, "----" for separators, "▸ title" for a submenu whose items
// follow indented; hidden items are listed too, empty texts as "".
void Walk(QMenu* menu, const QString& indent, QStringList& out) {
  // Depth first in menu order, with one list shared by all levels, so a submenu's items land right
  // after its title. An item of "Importer" ends up with four spaces: two from the menu bar level
  // and two added by the recursion.
  for (QAction* a : menu->actions()) {
    // Tested before the text is used: a separator would otherwise look like an item with an empty
    // text, which is how an unused recent file is listed.
    if (a->isSeparator()) {
      out << indent + "----";
    } else if (a->menu() != nullptr) {
      out << indent + QString::fromUtf8("▸ ") + a->text();
      Walk(a->menu(), indent + "  ", out);
    } else {
      out << indent + a->text();
    }
  }
}

// Turns the whole menu bar into one flat list that can be compared line by line with GoldenMenus.
// The two must agree on each marker and on the indentation.
QStringList MenuBarText(W& w) {
  QStringList out;
  for (QAction* a : w.menuBar()->actions()) {
    if (a->isSeparator()) {
      out << "====";
    } else {
      out << "# " + a->text();
      // Relies on each action of the bar that is not a separator having a menu; Walk does not
      // check for null.
      Walk(a->menu(), "  ", out);
    }
  }
  return out;
}

// Prefixes each entry, separators and submenu titles included: "▸ Importer" with two spaces gives
// "  ▸ Importer", exactly what Walk writes for it.
QStringList Indented(const QString& indent, const QStringList& items) {
  QStringList out;
  for (const QString& item : items) out << indent + item;
  return out;
}

// The expected menus, written out by hand in the format of MenuBarText. The two modes differ in
// the control submenu and nowhere else, so one list serves both.
QStringList GoldenMenus(bool internal) {
  QStringList control = {"Z aberrants",
                         "Longueur des objets",
                         "Doublons",
                         "Auto-intersections",
                         "Auto-coupures",
                         "Nombre de points",
                         "Tronçons non connectés",
                         "Statistiques sur un attribut",
                         "Appariement",
                         "Fusion de classe"};
  // The internal commands go first, giving the fourteen entries that the table test counts in
  // ControlActions.
  if (internal) control = InternalOnly + control;
  QStringList out = {"# &Fichier"};
  out << Indented("  ", {"&Nouveau projet", "&Ouvrir un projet...", "&Enregistrer",
                         "Enregistrer sous...", "----", "▸ Importer"});
  out << Indented("    ", {"Import d'un fichier Shapefile",
                           "Import d'un répertoire Shapefile",
                           "----",
                           "Import d'un fichier MIF/MID",
                           "Import d'un répertoire MIF/MID",
                           "----",
                           "Import d'un fichier GéoConcept",
                           "----",
                           "Import d'un fichier DXF",
                           "----",
                           "Import d'un fichier GeoJSON",
                           "Import d'un répertoire GeoJSON",
                           "----",
                           "Import d'un fichier GeoPackage",
                           "----",
                           "Import d'un fichier CSV / TXT",
                           "Import d'un Tableau d'Assemblage",
                           "Import d'un fichier GPX / KML",
                           "----",
                           "Import d'une image",
                           "Import d'un répertoire d'images",
                           "Import d'un catalogue d'images",
                           "----",
                           "Import d'un MNT",
                           "Import d'un répertoire de MNT",
                           "Import d'un LAS/LAZ",
                           "----",
                           "Connexion WMS",
                           "Connexion PostgreSQL / PostGIS"});
  out << "  ▸ Exporter";
  out << Indented(
      "    ", {"Export Shapefile", "Export MIF/MID", "Export GéoConcept", "Export KML",
               "Export CSV", "----", "Export sous forme d'image", "Export d'un catalogue d'images",
               "Export des fichiers raster", "Export d'un découpage raster", "----",
               "Export de MNT", "Export d'un découpage de MNT"});
  out << "  ▸ Annotations";
  out << Indented("    ", {"Ouvrir un fichier d'annotations", "Sauvegarder les annotations",
                           "Effacer toutes les annotations", "----", "Importer des annotations",
                           "Exporter les annotations"});
  // The five empty texts are the recent files: hidden actions are still part of the menu's
  // actions, so they show up here although nothing is drawn for them. The doubled separator before
  // them is real too; DrawnRecentPart covers what appears on screen.
  out << Indented("  ", {"----", "&Imprimer...", "Aperçu avant impression...", "&Export PDF...",
                         "----", "----", "", "", "", "", "", "----", "&Quitter"});
  out << "# &Edition";
  out << Indented(
      "  ", {"Annuler", "----", "Couper", "Copier", "Coller", "----", "Modifier la représentation",
             "Effacer la représentation", "----", "Afficher tous les objets",
             "Cacher les objets hors cadre de sélection", "Cacher les objets hors sélection",
             "Cacher les objets hors sélection (strict)", "----", "Masquer une classe",
             "Suppression d'une classe", "----", "Préférences"});
  out << "# &Outils";
  out << Indented("  ", {"Reprojection vectorielle...", "Reprojection raster...",
                         "Reprojection de MNT...", "Calculatrice géodésique...", "----",
                         "Connexion WMS Inspire", "Connexion Sylvane", "Connexion Cadastre DGFIP",
                         "Connexion OpenStreetMap", "Connexion VEK", "Connexion Talvique", "----",
                         "Navigation...", "Conversion TIFF...", "Conversion JPEG2000...",
                         "Conversion ECW...", "Création de labels...", "----", "▸ MNT"});
  out << Indented(
      "    ",
      {"Montée des eaux...", "Différence de MNT...", "Différence Z vecteur / Z MNT",
       "Statistiques sur les MNT...", "Cacher les objets > Z0...", "Détecter les DZ importants",
       "Attribuer des Z aux vecteurs", "Transformation Vecteurs -> MNT", "Vecteurs d'écoulement",
       "Recherche d'une isohypse", "Export STL", "Calcul des Zmin/Zmax"});
  out << "  ▸ LAS";
  out << Indented("    ", {"Transformation LAS -> MNT", "Profil LAS", "Extraction LAS",
                           "Analyse de fichiers LAS"});
  out << "  ----"
      << "  ▸ Outils de contrôle";
  out << Indented("    ", control);
  out << "# &Affichage";
  // The first four entries have no row in CatalogueRows. The menu takes toggle actions from the
  // docks, as ViewMenuFollowsTheDocks checks for the first dock.
  out << Indented("  ", {"Inspecteur d'objets", "Analyse et Requêtes", "Espace de travail",
                         "Déplacement", "&Anaglyphes", "----", "&Plein écran"});
  // A separator in the menu bar itself, between "&Affichage" and "&Aide".
  out << "===="
      << "# &Aide";
  out << Indented("  ", {"&Contenu", "----", "&A propos...", "A propose de &Qt"});
  return out;
}

// Compares structure and order in both modes, where the table test looks at each action by itself.
// A command moved to another menu passes there and fails here.
TEST_F(MainWinTest, MenuBarAsBuilt) {
  for (const bool internal : {false, true}) {
    SCOPED_TRACE(internal ? "-xuvmode" : "normal mode");
    std::unique_ptr<W> window(Start(internal ? QStringList{"-xuvmode"} : QStringList{}));
    const QStringList menus = MenuBarText(*window);
    const QStringList golden = GoldenMenus(internal);
    // Joined into one string, so a mismatch is reported as a line-by-line difference instead of
    // two long lists.
    EXPECT_EQ(menus.join('\n').toStdString(), golden.join('\n').toStdString());
    EXPECT_EQ(window->ControlMenu->title(), "Outils de contrôle");
    EXPECT_EQ(window->ViewMenu->title(), "&Affichage");
    // Placed nowhere.
    EXPECT_TRUE(window->Action("MNT des valeurs extrêmes")->associatedObjects().isEmpty());
  }
}

// The items of the "&Fichier" menu that take room on screen between "&Export PDF..."
// and "&Quitter": adjacent separators draw as one.
QStringList DrawnRecentPart(QMenu* file) {
  // Gives the menu its size without opening it, so the items' rectangles can be read.
  file->adjustSize();
  QStringList drawn;
  bool inside = false;
  for (QAction* a : file->actions()) {
    // Leaves before the end item is collected; the start item is left out because the flag is set
    // after the collecting step.
    if (a->text() == "&Quitter") break;
    // An empty rectangle means that the item takes no room: it is hidden, or it is a separator
    // merged with its neighbour.
    if (inside && !file->actionGeometry(a).isEmpty())
      drawn << (a->isSeparator() ? "----" : a->text());
    if (a->text() == "&Export PDF...") inside = true;
  }
  return drawn;
}

TEST_F(MainWinTest, RecentFilesPartOfTheFileMenu) {
  std::unique_ptr<W> window(Start());
  QMenu* file = window->menuBar()->actions().first()->menu();
  // The merging of adjacent separators depends on this property; without it the menu would draw
  // several lines in a row.
  EXPECT_TRUE(file->separatorsCollapsible());
  // With no recent file, the three separators and five hidden entries listed in GoldenMenus come
  // down to a single line.
  EXPECT_EQ(DrawnRecentPart(file), QStringList{"----"});
  // One recent file, shown as the project commands show it.
  window->RecentFileActs[0]->setText("&1 a.xap");
  window->RecentFileActs[0]->setVisible(true);
  // The separator has its own visibility and does not follow the entries, so it has to be shown
  // together with the first file. The file then stands between two lines.
  window->RecentFilesSeparator->setVisible(true);
  EXPECT_EQ(DrawnRecentPart(file), (QStringList{"----", "&1 a.xap", "----"}));
}

// Uses the dock's own toggle action, so the state of the menu entry and that of the dock are tied
// in both directions: closing the dock clears the check, and triggering the entry brings the dock
// back.
TEST_F(MainWinTest, ViewMenuFollowsTheDocks) {
  std::unique_ptr<W> window(Start());
  // The window has to be on screen, since isVisible() is false for a dock whose window is not
  // shown.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QDockWidget* dock = window->Docks()[0];
  QAction* toggle = dock->toggleViewAction();
  // Looks for the same object, not the same text: a copy of the action would not follow the dock.
  ASSERT_TRUE(window->ViewMenu->actions().contains(toggle));
  EXPECT_TRUE(toggle->isChecked());
  dock->close();
  EXPECT_FALSE(toggle->isChecked());
  toggle->trigger();
  EXPECT_TRUE(dock->isVisible());
}

// The window and its open "&Fichier" menu, kept for a person to look at.
TEST_F(MainWinTest, WindowAndFileMenuArtefacts) {
  std::unique_ptr<W> window(Start());
  // Sets the size of the saved image; without it the window's own starting size would decide.
  window->resize(1200, 800);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(vtest::SaveArtifact(window->grab().toImage(), "main-window"));
  QMenu* file = window->menuBar()->actions().first()->menu();
  // popup() returns at once, whereas exec() would block the test until the menu was closed. The
  // point is the lower left corner of the menu bar, in screen coordinates.
  file->popup(window->mapToGlobal(QPoint(0, window->menuBar()->height())));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  EXPECT_TRUE(vtest::SaveArtifact(file->grab().toImage(), "main-window-file-menu"));
  // Closed by hand, so that no popup is open when the window is destroyed.
  file->close();
}

// A tool bar as text: the actions' texts, "----" and "[scale]" for the scale box.
QStringList ToolBarText(QToolBar* bar) {
  QStringList out;
  // The scale box sits in the bar as a widget, so it is recognised by the type of the widget
  // behind its action. Ordinary actions have a tool button there, the cast gives null, and their
  // text is listed.
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) {
      out << "----";
    } else if (qobject_cast<QComboBox*>(bar->widgetForAction(a)) != nullptr) {
      out << "[scale]";
    } else {
      out << a->text();
    }
  }
  return out;
}

// Null when the bar holds no combo box; the test that uses it asserts this first.
QComboBox* ScaleBox(W& w) { return w.GeoToolBar->findChild<QComboBox*>(); }

// Checks the number, titles, contents and positions of the bars. The contents are compared as
// text, so an action moved to another place in the same bar fails as well.
TEST_F(MainWinTest, FourToolBarsInTheTopArea) {
  std::unique_ptr<W> window(Start());
  W& w = *window;
  const QList<QToolBar*> bars = w.findChildren<QToolBar*>();
  ASSERT_EQ(bars.size(), 4);
  const std::vector<std::pair<QToolBar*, QStringList>> expected = {
      {w.FileToolBar, {"&Nouveau projet", "&Ouvrir un projet...", "&Enregistrer"}},
      {w.EditToolBar, {"Annuler", "Couper", "Copier", "Coller"}},
      {w.GeoToolBar,
       {"Mode déplacement normal", "Outil de sélection",
        "Zoom (avant : bouton gauche ; arrière : bouton droit)", "----",
        "Affichage à pleine résolution", "Zoom sur l'ensemble du chantier", "[scale]", "----",
        "Synchronisation avec Google Maps", "Synchronisation avec Bing Maps",
        "Synchronisation avec le Sylvane", "Synchronisation avec OpenStreetMap",
        "Recherche sur Internet"}},
      {w.DrawToolBar,
       {"Sélection et modification d'une annotation", "Destruction d'une annotation", "----",
        "Dessin d'une polyligne", "Dessin d'un polygone", "Dessin d'une ellipse",
        "Dessin d'un rectangle", "Dessin d'un texte", "Dessin d'une flèche",
        "Dessin d'une courbe"}}};
  // Matched with the list above by index; both have to stay in the same order.
  const QStringList titles = {"File", "Edit", "Outils géographiques", "Outils de dessin"};
  // Below any valid position, so a first bar at x = 0 still passes the strict comparison.
  int left = -1;
  // Positions are meaningful once the window has been laid out, so it is shown before x() is read.
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (size_t i = 0; i < expected.size(); i++) {
    QToolBar* bar = expected[i].first;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), titles[int(i)]);
    EXPECT_EQ(w.toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_TRUE(bar->objectName().isEmpty());
    EXPECT_TRUE(bar->isMovable());
    EXPECT_EQ(ToolBarText(bar), expected[i].second);
    // In the order of creation, left to right.
    EXPECT_GT(bar->x(), left);
    left = bar->x();
  }
  EXPECT_TRUE(w.Action("MNT des valeurs extrêmes")->associatedObjects().isEmpty());
}

// The modes are spread over the geographic and the drawing bar but share one exclusive group:
// choosing a drawing tool in one bar has to release the hand in the other.
TEST_F(MainWinTest, OneModeGroupAcrossBothToolBars) {
  std::unique_ptr<W> window(Start());
  W& w = *window;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QAction* hand = w.Action("Mode déplacement normal");
  QAction* polyline = w.Action("Dessin d'une polyligne");
  // The button that the bar made for this action. Clicking it takes the same path as a user does,
  // through the button to the action and on to the view.
  QWidget* button = w.DrawToolBar->widgetForAction(polyline);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(polyline->isChecked());
  EXPECT_FALSE(hand->isChecked());
  // The button in the other bar has to follow its action, not just the action change its state.
  EXPECT_FALSE(qobject_cast<QToolButton*>(w.GeoToolBar->widgetForAction(hand))->isChecked());
  // Shows that the click reached the view, beyond the look of the buttons. The same mode value is
  // expected again after the deletion below.
  EXPECT_EQ(w.View->Mode(), 7);
  EXPECT_EQ(w.View->DrawingType(), 10);

  // Deleting the view's current annotation leaves the checked mode as it was.
  auto* note = new XAnnotation;
  note->AddPt(1., 1.);
  note->AddPt(2., 2.);
  w.View->AddAnnotation(note);
  // The delete command works on the current annotation, so the new one has to be selected first.
  w.View->SelectAnnotation(note, XPt2D(1., 1.));
  // Makes the later check for an empty list meaningful: the annotation really was there before the
  // click.
  ASSERT_EQ(w.View->Annotations().size(), 1u);
  QTest::mouseClick(w.DrawToolBar->widgetForAction(w.Action("Destruction d'une annotation")),
                    Qt::LeftButton);
  EXPECT_TRUE(w.View->Annotations().empty());
  // The delete action belongs to the exclusive group but is not checkable, so a click on it cannot
  // take the check away from the polyline.
  EXPECT_TRUE(polyline->isChecked());
  EXPECT_EQ(w.View->Mode(), 7);
}

// Follows a scale through its four ways in: the validator, a choice from the list, typing with
// Return, and the wheel. The steps build on one another, as the typed scale adds the tenth item
// that the last check still expects.
TEST_F(MainWinTest, ScaleBoxChoosesAndTypesScales) {
  std::unique_ptr<W> window(Start());
  W& w = *window;
  QComboBox* box = ScaleBox(w);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parent(), w.GeoToolBar);
  ASSERT_EQ(box->count(), 9);
  EXPECT_EQ(box->itemText(0), "1 : 2500");
  EXPECT_EQ(box->itemText(8), "1 : 1000000");
  EXPECT_EQ(box->currentText(), "1 : 10000");
  EXPECT_TRUE(box->isEditable());

  // The limits in pairs: "1 : 10" passes and "1 : 5" does not, "1 : 999999" passes and "1 :
  // 1000000" does not, although the latter is the last item of the list. The space before the
  // colon is required, the one after it is optional, and a trailing space is refused.
  const std::vector<std::pair<QString, bool>> texts = {
      {"1 :2500", true},      {"1 : 999999", true}, {"1 : 10", true},
      {"1 : 1000000", false}, {"1:2500", false},    {"1 : 5", false},
      {"1 : 25a", false},     {"x1 : 2500", false}, {"1 : 2500 ", false}};
  for (const auto& t : texts) {
    // A copy, because validate() takes text and position by non-const reference and may change
    // them.
    QString text = t.first;
    int pos = 0;
    // Anything but Acceptable counts as false here, so an Intermediate result is treated like
    // Invalid.
    EXPECT_EQ(box->validator()->validate(text, pos) == QValidator::Acceptable, t.second)
        << t.first.toStdString();
  }

  // One choice is one scale change; the current item again is none.
  QSignalSpy direct(w.View, &V::sgUpdateScale);
  // Measures how many signals a single scale change sends. The number is then used as the
  // yardstick, so the test does not depend on the view emitting exactly one.
  w.View->SetScale("1 : 25000");
  const int perChange = direct.count();
  // With zero the equalities below would also hold for a box that is connected to nothing.
  ASSERT_GT(perChange, 0);
  // A second spy that starts from zero; the first one has already counted the change above.
  QSignalSpy scales(w.View, &V::sgUpdateScale);
  box->setCurrentIndex(4);
  EXPECT_EQ(scales.count(), perChange);
  EXPECT_NEAR(w.View->GetScale(), 50000., 1e-6);
  // Setting the current index again is no change for the combo box, so the count has to stay where
  // it was.
  box->setCurrentIndex(4);
  EXPECT_EQ(scales.count(), perChange);

  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Selects the old text, so that the typed characters replace it instead of being inserted into
  // it.
  box->lineEdit()->selectAll();
  QTest::keyClicks(box->lineEdit(), "1 : 20000");
  // Return commits the text. As it is not yet in the list, it is appended: nine items become ten
  // and the new one has index 9.
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(box->count(), 10);
  EXPECT_EQ(box->itemText(9), "1 : 20000");
  EXPECT_NEAR(w.View->GetScale(), 20000., 1e-6);

  // A wheel zoom changes the label, not the box.
  const QString label = w.ScaleLabel->text();
  const QPointF centre(w.View->width() / 2., w.View->height() / 2.);
  // An angle delta of 120 is one notch of an ordinary wheel. The event carries both the local and
  // the global position of the view's centre.
  QWheelEvent wheel(centre, w.View->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Delivered synchronously, so the label can be checked on the next line without waiting.
  QCoreApplication::sendEvent(w.View, &wheel);
  EXPECT_NE(w.ScaleLabel->text(), label);
  // The box keeps the last scale that was typed or chosen, so after a wheel zoom it may differ
  // from the view; the label is the one that follows the view.
  EXPECT_EQ(box->currentText(), "1 : 20000");
  EXPECT_EQ(box->count(), 10);
}

// Starting texts, fixed widths, button states and order of the status bar, on a fresh window. The
// connections are checked at the very end because checking them removes them.
TEST_F(MainWinTest, StatusBarAsBuilt) {
  std::unique_ptr<W> window(Start());
  W& w = *window;
  EXPECT_EQ(w.statusBar()->currentMessage(), "Prêt");
  EXPECT_EQ(w.PositionEdit->text(), "(0.00 ; 0.00)");
  EXPECT_EQ(w.ScaleLabel->text(), "1 : 10000");
  EXPECT_FALSE(w.PositionEdit->hasFrame());
  // Equal minimum and maximum make the width fixed, so the bar does not shift as the coordinates
  // change length.
  EXPECT_EQ(w.PositionEdit->minimumWidth(), 200);
  EXPECT_EQ(w.PositionEdit->maximumWidth(), 200);
  EXPECT_EQ(w.ScaleLabel->minimumWidth(), 80);
  EXPECT_EQ(w.ScaleLabel->maximumWidth(), 80);
  EXPECT_EQ(w.PositionEdit->alignment(), Qt::AlignCenter);
  EXPECT_EQ(w.ScaleLabel->alignment(), Qt::AlignCenter);

  QButtonGroup* views = nullptr;
  std::vector<QToolButton*> viewButtons;
  for (QToolButton* b : w.statusBar()->findChildren<QToolButton*>()) {
    // Membership in a button group is what tells the view buttons from the other tool buttons of
    // the bar, which have none.
    if (b->group() != nullptr) {
      views = b->group();
      viewButtons.push_back(b);
    }
  }
  ASSERT_NE(views, nullptr);
  ASSERT_EQ(views->buttons().size(), 3);
  EXPECT_TRUE(views->exclusive());
  // The ids start at 1 and do double duty: they are the group's ids and the digits of the
  // shortcuts. For id 2 the shortcut must be Ctrl+2, and the button must be unchecked, since view
  // 1 is the starting one.
  for (int id = 1; id <= 3; id++) {
    QAbstractButton* b = views->button(id);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isCheckable());
    EXPECT_EQ(b->isChecked(), id == 1);
    EXPECT_EQ(b->shortcut(), QKeySequence(QString("Ctrl+%1").arg(id)));
    EXPECT_FALSE(b->icon().isNull());
    EXPECT_TRUE(b->text().isEmpty());
  }
  // The window's own record has to agree with the button that is checked.
  EXPECT_EQ(w.CurrentView, 1);
  for (QToolButton* b : {w.ToneMappingButton, w.SidebarButton, w.FullScreenButton}) {
    EXPECT_TRUE(b->isCheckable());
    EXPECT_FALSE(b->isChecked());
    EXPECT_FALSE(b->icon().isNull());
    EXPECT_TRUE(b->text().isEmpty());
  }

  // Left to right, all at the right end of the bar.
  w.resize(1400, 800);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The expected order on screen, left to right, which the loop checks pair by pair.
  const std::vector<QWidget*> order = {views->button(1),   views->button(2), views->button(3),
                                       w.FullScreenButton, w.SidebarButton,  w.ToneMappingButton,
                                       w.ScaleLabel,       w.PositionEdit};
  for (size_t i = 1; i < order.size(); i++) {
    // QRect::right() is left + width - 1, so widgets that touch still pass: one at x = 10 and 20
    // wide ends at 29, and its neighbour may start at 30. The first shared pixel fails.
    EXPECT_LT(order[i - 1]->geometry().right(), order[i]->geometry().left()) << i;
  }
  // Together with the ascending order above, checking the first widget is enough to place the
  // whole row in the right half.
  EXPECT_GT(order[0]->x(), w.statusBar()->width() / 2);

  EXPECT_TRUE(QObject::disconnect(w.ToneMappingButton, &QToolButton::toggled, &w, &W::ToneMapping));
  EXPECT_TRUE(QObject::disconnect(w.SidebarButton, &QToolButton::toggled, &w, &W::HideSidebar));
  EXPECT_TRUE(QObject::disconnect(w.FullScreenButton, &QToolButton::toggled, &w, &W::FullScreen));
  // A single connection of the group serves the three view buttons and hands the id on to SetView.
  EXPECT_TRUE(QObject::disconnect(views, &QButtonGroup::idClicked, &w, &W::SetView));
  EXPECT_TRUE(QObject::disconnect(w.PositionEdit, &QLineEdit::returnPressed, &w, &W::GoToPos));
}

// Connection rows 3, 4 and 65: the view's scale and position, and the anaglyph window's
// position, go to the status bar.
TEST_F(MainWinTest, StatusBarFollowsTheViewAndTheAnaglyphs) {
  std::unique_ptr<W> window(Start());
  W& w = *window;
  // Emitted from the test itself, so the connections are exercised without moving or zooming the
  // view.
  emit w.View->sgUpdateScale("1 : 5000");
  EXPECT_EQ(w.ScaleLabel->text(), "1 : 5000");
  emit w.View->sgUpdateCoord("(1.00 ; 2.00)");
  EXPECT_EQ(w.PositionEdit->text(), "(1.00 ; 2.00)");
  // The same field as for the view: whichever of the two reported last is what it shows.
  emit w.AnaglyphDlg->sgUpdateCoord("(3.00 ; 4.00)");
  EXPECT_EQ(w.PositionEdit->text(), "(3.00 ; 4.00)");
  // After the signals, because a successful disconnect would stop them from arriving. It also
  // shows that the signal goes straight to setText, with no slot of the window in between.
  EXPECT_TRUE(QObject::disconnect(w.View, &V::sgUpdateScale, w.ScaleLabel, &QLabel::setText));
  EXPECT_TRUE(QObject::disconnect(w.View, &V::sgUpdateCoord, w.PositionEdit, &QLineEdit::setText));
  EXPECT_TRUE(QObject::disconnect(w.AnaglyphDlg, &TAnaglyphDlg::sgUpdateCoord, w.PositionEdit,
                                  &QLineEdit::setText));
}

}  // namespace
