// The annotation panel on a map view's list: the drawing order, the visibility and
// selectability clicks, names edited in place, style and attributes, deletion through
// the view, the double-click editors, the modified flag of the view after every edit,
// sorted lists, and what the table shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogAnswer.h"
#include "TAnnotationDlg.h"
#include "TAttribWidget.h"
#include "TDeviceContext.h"
#include "TMapView.h"
#include "TestArtifacts.h"
#include "TestTools.h"
#include "ViewFakes.h"
#include "ViewTestTools.h"
#include "XAnnotation.h"

namespace {

using Strings = std::vector<std::string>;
using Column = TAnnotationItemModel::Column;

// A view whose list holds polylines named "Aa", "Bb" ... (each its own square frame,
// 100 m apart) and a panel on it, wired as the main window wires them; the view's
// deletion of the annotation the panel selected is played by the fixture.
class TAnnotationDlgTest : public ::testing::Test {
 protected:
  TAnnotationDlgTest() {
    tree = panel.findChild<QTreeView*>(QStringLiteral("annotations"));
    proxy = qobject_cast<QSortFilterProxyModel*>(tree->model());
    QObject::connect(&panel, &TAnnotationDlg::sgAnnotationsModified, &view,
                     &TMapView::AnnotationsModified);
    QObject::connect(&panel, &TAnnotationDlg::sgSelectAnnotation, &view,
                     [this](XAnnotation* a, XPt2D) { current = a; });
    QObject::connect(&panel, &TAnnotationDlg::sgDeleteAnnotation, &view, [this] {
      auto& list = view.Annotations();
      auto it = std::find(list.begin(), list.end(), current);
      if (it == list.end()) return;
      list.erase(it);
      delete current;
      current = nullptr;
      view.UpdateAnnotations();
    });
    QObject::connect(&view, &TMapView::sgUpdateAnnotation, &panel,
                     &TAnnotationDlg::UpdateAnnotation);
  }

  // Appends polylines of the given names and shows them in the panel.
  void Fill(const std::vector<std::string>& names) {
    for (const std::string& name : names) Add(XAnnotationPolyline, name);
    panel.SetAnnotations(&view.Annotations());
  }
  XAnnotation* Add(uint32_t kind, const std::string& text) {
    auto* a = new XAnnotation;
    a->SetType(kind);
    const double x = 100. * double(view.Annotations().size());
    a->AddPt(x, 0.);
    if (kind != XAnnotationText) a->AddPt(x + 50., 50.);
    a->ComputeFrame();
    a->SetText(text);
    a->WriteAttributes({"Id", text});  // not freshly drawn
    view.Annotations().push_back(a);
    return a;
  }
  XAnnotation* Named(const std::string& text) const {
    for (XAnnotation* a : const_cast<TMapView&>(view).Annotations())
      if (a->Text() == text) return a;
    return nullptr;
  }
  // The texts of the view's list, in drawing order.
  std::string Order() {
    std::string s;
    for (XAnnotation* a : view.Annotations()) s += (s.empty() ? "" : ",") + a->Text();
    return s;
  }
  // The names of the table's rows, as displayed.
  std::string Shown() {
    std::string s;
    for (int row = 0; row < proxy->rowCount(); row++)
      s += (row ? "," : "") + proxy->index(row, Column::ColName).data().toString().toStdString();
    return s;
  }
  QModelIndex Cell(XAnnotation* a, int column) {
    for (int row = 0; row < proxy->rowCount(); row++)
      if (proxy->index(row, 0).data(Qt::UserRole).value<XAnnotation*>() == a)
        return proxy->index(row, column);
    ADD_FAILURE() << "no row";
    return QModelIndex();
  }
  // Selects the rows of the annotations, in that order.
  void Select(const std::vector<std::string>& names) {
    tree->clearSelection();
    for (const std::string& name : names)
      tree->selectionModel()->select(Cell(Named(name), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  void SortBy(int column, Qt::SortOrder order) { tree->sortByColumn(column, order); }
  // Moves the style editor's width slider as a user does (it reports on release).
  void SetWidth(int value) {
    auto* slider = panel.findChild<QSlider*>(QStringLiteral("width"));
    ASSERT_NE(slider, nullptr);
    slider->setValue(value);
    emit slider->sliderReleased();
  }
  void Clear() {
    for (XAnnotation* a : view.Annotations()) delete a;
    view.Annotations().clear();
  }
  // A view of its own, its modified flag clear, that the panel's edits now mark.
  std::unique_ptr<TMapView> FreshFlag() {
    auto fresh = std::make_unique<TMapView>();
    QObject::disconnect(&panel, &TAnnotationDlg::sgAnnotationsModified, nullptr, nullptr);
    QObject::connect(&panel, &TAnnotationDlg::sgAnnotationsModified, fresh.get(),
                     &TMapView::AnnotationsModified);
    return fresh;
  }

  TMapView view;
  TAnnotationDlg panel;
  QTreeView* tree = nullptr;
  QSortFilterProxyModel* proxy = nullptr;
  XAnnotation* current = nullptr;
};

bool SameFrame(const XFrame& a, const XFrame& b) {
  return a.Xmin == b.Xmin && a.Ymin == b.Ymin && a.Xmax == b.Xmax && a.Ymax == b.Ymax;
}

using vtest::AnswerColour;
using vtest::AnswerInt;

}  // namespace

TEST_F(TAnnotationDlgTest, ChangeDepthReordersTheDrawingOrder) {
  struct Case {
    std::vector<std::string> names, selected;
    int direction;
    const char* order;
  };
  const std::vector<Case> cases = {
      {{"Aa", "Bb", "Cc"}, {"Bb"}, 1, "Aa,Cc,Bb"},
      {{"Aa", "Bb", "Cc"}, {"Bb"}, -1, "Bb,Aa,Cc"},
      {{"Aa", "Bb", "Cc"}, {"Bb"}, 10, "Aa,Cc,Bb"},
      {{"Aa", "Bb", "Cc"}, {"Bb"}, -10, "Bb,Aa,Cc"},
      {{"Aa", "Bb", "Cc", "Dd"}, {"Bb", "Cc"}, 1, "Aa,Dd,Bb,Cc"},
      {{"Aa", "Bb", "Cc", "Dd"}, {"Bb", "Cc"}, -1, "Bb,Cc,Aa,Dd"},
      {{"Aa", "Bb", "Cc", "Dd"}, {"Bb", "Cc"}, 10, "Aa,Dd,Bb,Cc"},
      {{"Aa", "Bb", "Cc", "Dd"}, {"Cc", "Aa"}, -10, "Cc,Aa,Bb,Dd"},
      {{"Aa", "Bb", "Cc"}, {"Aa"}, -1, "Aa,Bb,Cc"},  // base clamped to 0
      {{"Aa", "Bb", "Cc"}, {"Cc"}, 1, "Aa,Bb,Cc"},
      {{"Aa", "Bb", "Cc"}, {"Bb"}, 7, "Bb,Aa,Cc"},  // any other value: to the back
  };
  for (const Case& c : cases) {
    Clear();
    Fill(c.names);
    Select(c.selected);
    XAnnotation* lastShown = Named(c.names.back());
    QSignalSpy frames(&panel, &TAnnotationDlg::sgUpdateFrame);
    panel.ChangeDepth(c.direction);
    EXPECT_EQ(Order(), c.order) << c.direction;
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
    ASSERT_EQ(frames.count(), 1);
    EXPECT_TRUE(SameFrame(*frames.at(0).at(0).value<XFrame*>(), lastShown->Frame()));
    // The table follows the new order: row i shows the list's annotation i.
    for (int row = 0; row < proxy->rowCount(); row++) {
      EXPECT_EQ(proxy->index(row, Column::ColName).data().toString().toStdString(),
                view.Annotations()[size_t(row)]->Text());
      EXPECT_EQ(proxy->index(row, Column::ColOrder).data().toInt(), row);
    }
  }
  // No selection: nothing moves.
  const std::string before = Order();
  QSignalSpy frames(&panel, &TAnnotationDlg::sgUpdateFrame);
  panel.GoFront();
  EXPECT_EQ(Order(), before);
  EXPECT_EQ(frames.count(), 0);
}

TEST_F(TAnnotationDlgTest, ContextMenuActionsMoveAndDelete) {
  Fill({"Aa", "Bb", "Cc"});
  const QList<QAction*> actions = panel.actions();
  ASSERT_EQ(actions.size(), 6);
  EXPECT_EQ(panel.contextMenuPolicy(), Qt::ActionsContextMenu);
  const char* texts[] = {"Envoyer à l'arrière",
                         "Envoyer vers l'arrière",
                         "Envoyer vers l'avant",
                         "Envoyer à l'avant",
                         "",
                         "Supprimer"};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(actions[i]->text(), QString::fromUtf8(texts[i])) << i;
    EXPECT_EQ(actions[i]->isSeparator(), i == 4);
    EXPECT_EQ(actions[i]->icon().isNull(), i == 4) << i;
  }
  Select({"Cc"});
  actions[0]->trigger();  // to the back
  EXPECT_EQ(Order(), "Cc,Aa,Bb");
  Select({"Aa"});
  actions[5]->trigger();
  EXPECT_EQ(Order(), "Cc,Bb");
}

// Two rows selected, one shown and one hidden: a real click on an eye applies the
// clicked row's opposite to both; the same for the selectability column.
TEST_F(TAnnotationDlgTest, VisibilityClickAppliesOneValueToTheSelection) {
  Fill({"Aa", "Bb", "Cc"});
  XAnnotation* a = Named("Aa");
  XAnnotation* b = Named("Bb");
  b->SetVisible(false);
  panel.resize(600, 500);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  auto click = [&](XAnnotation* on, int column, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers,
                      tree->visualRect(Cell(on, column)).center());
  };
  click(a, Column::ColName, Qt::NoModifier);
  QSignalSpy frames(&panel, &TAnnotationDlg::sgUpdateFrame);
  click(b, Column::ColVisible, Qt::ShiftModifier);  // both selected
  ASSERT_EQ(tree->selectionModel()->selectedRows().size(), 2);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible());
  ASSERT_EQ(frames.count(), 1);
  EXPECT_TRUE(SameFrame(*frames.at(0).at(0).value<XFrame*>(), b->Frame()));
  EXPECT_TRUE(Named("Cc")->IsVisible());

  panel.ClickList(Cell(a, Column::ColVisible));
  EXPECT_FALSE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());
  EXPECT_EQ(frames.count(), 2);
  // The eye shows the state.
  const QIcon hidden(QStringLiteral(":/images/vector_noview.png"));
  EXPECT_EQ(Cell(a, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(32, 15).toImage(),
            hidden.pixmap(32, 15).toImage());

  a->SetSelectable(false);
  panel.ClickList(Cell(a, Column::ColSelectable));
  EXPECT_TRUE(a->State & XGeoStateSelectable);
  EXPECT_TRUE(b->State & XGeoStateSelectable);
  panel.ClickList(Cell(b, Column::ColSelectable));
  EXPECT_FALSE(a->State & XGeoStateSelectable);
  EXPECT_FALSE(b->State & XGeoStateSelectable);
  EXPECT_EQ(frames.count(), 2);  // only the eye repaints the map
  EXPECT_TRUE(Named("Cc")->State & XGeoStateSelectable);
}

TEST_F(TAnnotationDlgTest, NamesEditedInPlace) {
  Fill({"Aa"});
  XAnnotation* text = Add(XAnnotationText, "Texte");
  panel.SetAnnotations(&view.Annotations());
  struct Case {
    const char* typed;
    XAnnotation* annotation;
    const char* shown;
  };
  const Case cases[] = {
      {"Z", Named("Aa"), "Polyligne"},  // one letter is no name
      {"Zo", Named("Aa"), "Zo"},
      {"Rivière", Named("Aa"), "Rivière"},
      {"Q", text, "Q"},  // a text annotation shows its text, however short
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(proxy->setData(Cell(c.annotation, Column::ColName), QString::fromUtf8(c.typed)));
    EXPECT_EQ(Cell(c.annotation, Column::ColName).data().toString(), QString::fromUtf8(c.shown));
    EXPECT_EQ(c.annotation->Text(), QString::fromUtf8(c.typed).toLatin1().toStdString());
  }
  // Only the name column is edited, and only it is editable.
  EXPECT_FALSE(proxy->setData(Cell(text, Column::ColSize), 5));
  for (int column = 0; column < 8; column++)
    EXPECT_EQ(bool(proxy->flags(Cell(text, column)) & Qt::ItemIsEditable),
              column == Column::ColName);
}

// The name of a text annotation is the text the map draws: typed in the table's editor,
// "Été" is drawn as a text annotation made with it.
TEST_F(TAnnotationDlgTest, RenamedTextIsDrawnOnTheMap) {
  XAnnotation* text = Add(XAnnotationText, "Bois");
  text->OwnRepres->font_size = 14;
  text->OwnRepres->color = 0;
  panel.SetAnnotations(&view.Annotations());
  auto draw = [](XAnnotation* a) {
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TDeviceContext dc(&painter);
    dc.DrawAnnotation(a, XFrame(-20., -40., 180., 20.), 1., false);
    return image;
  };
  const QImage before = draw(text);

  panel.resize(600, 500);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const QModelIndex cell = Cell(text, Column::ColName);
  tree->setCurrentIndex(cell);
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_F2);  // the edit key
  auto* editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Été"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor commits from a queued call
  EXPECT_EQ(text->Text(), "\xC9t\xE9");

  XAnnotation expected;
  expected.SetType(XAnnotationText);
  expected.AddPt(0., 0.);
  expected.ComputeFrame();
  expected.SetText("\xC9t\xE9");
  *expected.OwnRepres = *text->OwnRepres;
  EXPECT_NE(draw(text), before);
  EXPECT_EQ(draw(text), draw(&expected));
  EXPECT_TRUE(view.AnnotationsModifiedFlag());
}

TEST_F(TAnnotationDlgTest, StyleChangesTheSelectionOrTheDefault) {
  vtest::DefaultRepres guard;
  Fill({"Aa", "Bb", "Cc"});
  const XGeoRepres aBefore = *Named("Aa")->Repres();

  // Nothing selected: only the default changes, owned flag included kept.
  const bool defaultOwned = XGeoRepres::Default.owned;
  SetWidth(9);
  EXPECT_EQ(XGeoRepres::Default.size, 9);
  EXPECT_EQ(XGeoRepres::Default.owned, defaultOwned);
  for (XAnnotation* a : view.Annotations()) EXPECT_EQ(*a->Repres(), aBefore);
  EXPECT_FALSE(view.AnnotationsModifiedFlag());
  // The first annotation drawn into an emptied list takes it.
  Clear();
  XAnnotation first;
  EXPECT_EQ(first.Repres()->size, 9);
  EXPECT_EQ(*first.Repres(), XGeoRepres::Default);

  Fill({"Aa", "Bb", "Cc"});
  Select({"Aa", "Cc"});
  QSignalSpy frames(&panel, &TAnnotationDlg::sgUpdateFrame);
  SetWidth(4);
  EXPECT_EQ(Named("Aa")->Repres()->size, 4);
  EXPECT_EQ(Named("Cc")->Repres()->size, 4);
  EXPECT_EQ(Named("Bb")->Repres()->size, 9);
  EXPECT_TRUE(Named("Aa")->Repres()->owned);  // still deleted by its annotation
  EXPECT_EQ(XGeoRepres::Default.size, 9);
  ASSERT_EQ(frames.count(), 1);
  EXPECT_TRUE(SameFrame(*frames.at(0).at(0).value<XFrame*>(), Named("Cc")->Frame()));
  EXPECT_EQ(Cell(Named("Aa"), Column::ColSize).data().toString(), QStringLiteral("4"));
}

TEST_F(TAnnotationDlgTest, DeleteAsksTheViewForEachSelectedAnnotation) {
  Fill({"Aa", "Bb", "Cc", "Dd"});
  XAnnotation* b = Named("Bb");
  XAnnotation* c = Named("Cc");
  const XPt2D centreB((b->Frame().Xmin + b->Frame().Xmax) / 2,
                      (b->Frame().Ymin + b->Frame().Ymax) / 2);
  const XPt2D centreC((c->Frame().Xmin + c->Frame().Xmax) / 2,
                      (c->Frame().Ymin + c->Frame().Ymax) / 2);
  std::vector<std::string> events;
  QObject::connect(&panel, &TAnnotationDlg::sgSelectAnnotation, &panel,
                   [&](XAnnotation* a, XPt2D p) {
                     events.push_back("select " + a->Text());
                     EXPECT_EQ(p, a == b ? centreB : centreC);
                   });
  QObject::connect(&panel, &TAnnotationDlg::sgDeleteAnnotation, &panel,
                   [&] { events.push_back("delete"); });
  Select({"Bb", "Cc"});
  panel.Delete();
  EXPECT_EQ(events, (Strings{"select Bb", "delete", "select Cc", "delete"}));
  EXPECT_EQ(Order(), "Aa,Dd");
  EXPECT_EQ(Shown(), "Aa,Dd");
  EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
}

TEST_F(TAnnotationDlgTest, DoubleClicksEditOneValue) {
  struct Case {
    int column;
    std::function<std::shared_ptr<vtest::DialogSeen>()> answer;
    const char* title;
    std::function<bool(const XGeoRepres&)> check;
    bool modified;
  };
  const std::vector<Case> cases = {
      {Column::ColSize, [] { return AnswerInt(5); }, "Epaisseur de trait",
       [](const XGeoRepres& r) { return r.size == 5; }, true},
      {Column::ColSize, [] { return AnswerInt(-1); }, "Epaisseur de trait",
       [](const XGeoRepres& r) { return r.size == 2; }, false},
      {Column::ColSize, [] { return AnswerInt(2); }, "Epaisseur de trait",
       [](const XGeoRepres& r) { return r.size == 2; }, false},
      {Column::ColTransparency, [] { return AnswerInt(40); }, "Transparence",
       [](const XGeoRepres& r) { return r.transparency == 40; }, true},
      {Column::ColPen, [] { return AnswerColour(QColor(200, 10, 10)); }, "Couleur de stylo",
       [](const XGeoRepres& r) { return r.color == 0xC80A0A && r.fill_color == 0x00FF00; }, true},
      {Column::ColPen, [] { return AnswerColour(QColor()); }, "Couleur de stylo",
       [](const XGeoRepres& r) { return r.color == -1; }, false},
      {Column::ColFill, [] { return AnswerColour(QColor(1, 2, 3)); }, "Couleur de fond",
       [](const XGeoRepres& r) { return r.fill_color == 0x010203 && r.color == -1; }, true},
  };
  for (const Case& c : cases) {
    Clear();
    auto fresh = FreshFlag();
    Fill({"Aa", "Bb"});
    XGeoRepres& r = *Named("Aa")->Repres();
    r.size = 2;
    r.transparency = 0;
    r.color = -1;
    r.fill_color = 0x00FF00;
    const XGeoRepres other = *Named("Bb")->Repres();
    auto seen = c.answer();
    panel.DoubleClickList(Cell(Named("Aa"), c.column));
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, QString::fromLatin1(c.title));
    EXPECT_TRUE(c.check(r)) << c.title;
    EXPECT_EQ(fresh->AnnotationsModifiedFlag(), c.modified) << c.title;
    EXPECT_EQ(*Named("Bb")->Repres(), other);
  }
}

TEST_F(TAnnotationDlgTest, DoubleClickOnTheNameSelectsAndCentres) {
  Fill({"Aa", "Bb"});
  XAnnotation* a = Named("Aa");
  QSignalSpy selects(&panel, &TAnnotationDlg::sgSelectAnnotation);
  QSignalSpy centres(&panel, &TAnnotationDlg::sgCenterView);
  const XPt2D centre(25., 25.);  // frame (0, 0) - (50, 50)
  panel.DoubleClickList(Cell(a, Column::ColName));
  ASSERT_EQ(selects.count(), 1);
  EXPECT_EQ(selects.at(0).at(0).value<XAnnotation*>(), a);
  EXPECT_EQ(selects.at(0).at(1).value<XPt2D>(), centre);
  ASSERT_EQ(centres.count(), 1);
  EXPECT_EQ(centres.at(0).at(0).value<XPt2D>(), centre);

  a->SetSelectable(false);
  panel.DoubleClickList(Cell(a, Column::ColName));
  EXPECT_EQ(selects.count(), 1);
  EXPECT_EQ(centres.count(), 2);
  // The eye and the arrow columns open nothing and change nothing.
  panel.DoubleClickList(Cell(a, Column::ColVisible));
  panel.DoubleClickList(Cell(a, Column::ColSelectable));
  EXPECT_EQ(centres.count(), 2);
  EXPECT_FALSE(view.AnnotationsModifiedFlag());
}

// Every edit of the panel marks the view's annotations modified, so that closing asks
// to save them; what changes no annotation does not.
TEST_F(TAnnotationDlgTest, EveryEditMarksTheView) {
  vtest::DefaultRepres guard;
  auto width = [this](int value) { SetWidth(value); };
  auto attributes = [this](Strings values) { panel.UpdateAttribut(&values); };
  struct Case {
    const char* edit;
    std::vector<std::string> selected;
    std::function<void()> run;
    bool modified;
  };
  const std::vector<Case> cases = {
      {"rename", {}, [this] { proxy->setData(Cell(Named("Aa"), 2), QStringLiteral("Lac")); }, true},
      {"visibility", {"Aa"}, [this] { panel.ClickList(Cell(Named("Aa"), 0)); }, true},
      {"selectability", {"Aa"}, [this] { panel.ClickList(Cell(Named("Aa"), 1)); }, true},
      {"style", {"Aa"}, [&] { width(7); }, true},
      {"attributes",
       {"Aa"},
       [&] {
         attributes({"Etat", "bon"});
       },
       true},
      {"depth", {"Aa"}, [this] { panel.GoFront(); }, true},
      {"width dialog",
       {},
       [this] {
         AnswerInt(6);
         panel.DoubleClickList(Cell(Named("Aa"), 3));
       },
       true},
      {"same name",
       {},
       [this] { proxy->setData(Cell(Named("Aa"), 2), QStringLiteral("Aa")); },
       false},
      {"style of the default", {}, [&] { width(8); }, false},
      {"click on the name", {"Aa"}, [this] { panel.ClickList(Cell(Named("Aa"), 2)); }, false},
      {"same attributes",
       {"Aa"},
       [&] {
         attributes({"Id", "Aa"});
       },
       false},
  };
  for (const Case& c : cases) {
    Clear();
    auto fresh = FreshFlag();
    Fill({"Aa", "Bb"});
    Select(c.selected);
    QSignalSpy spy(&panel, &TAnnotationDlg::sgAnnotationsModified);
    c.run();
    EXPECT_EQ(spy.count(), c.modified ? 1 : 0) << c.edit;
    EXPECT_EQ(fresh->AnnotationsModifiedFlag(), c.modified) << c.edit;
  }
}

// A change of a sorted column moves the row to its sorted place.
TEST_F(TAnnotationDlgTest, SortedListFollowsTheEdits) {
  Fill({"Bb", "Cc", "Dd"});
  SortBy(Column::ColName, Qt::AscendingOrder);
  ASSERT_EQ(Shown(), "Bb,Cc,Dd");
  proxy->setData(Cell(Named("Dd"), Column::ColName), "Aa");
  EXPECT_EQ(Shown(), "Aa,Bb,Cc");

  SortBy(Column::ColSize, Qt::AscendingOrder);
  for (XAnnotation* a : view.Annotations()) a->Repres()->size = 1;
  AnswerInt(9);
  panel.DoubleClickList(Cell(Named("Bb"), Column::ColSize));
  ASSERT_EQ(Named("Bb")->Repres()->size, 9);
  EXPECT_EQ(proxy->index(2, Column::ColName).data().toString(), QStringLiteral("Bb"));
}

// After a change of the drawing order, a list sorted by name stays sorted, and the new
// drawing order takes the order the sort showed.
TEST_F(TAnnotationDlgTest, ChangeDepthKeepsTheSort) {
  Fill({"Cc", "Aa", "Dd", "Bb"});
  SortBy(Column::ColName, Qt::AscendingOrder);
  Select({"Aa"});
  panel.GoFront();
  EXPECT_EQ(Order(), "Bb,Cc,Dd,Aa");
  EXPECT_EQ(Shown(), "Aa,Bb,Cc,Dd");
  EXPECT_EQ(Cell(Named("Aa"), Column::ColOrder).data().toInt(), 3);
  Select({"Dd"});
  panel.GoBack();
  EXPECT_EQ(Order(), "Dd,Aa,Bb,Cc");  // the unmoved ones in the sorted order
  EXPECT_EQ(Shown(), "Aa,Bb,Cc,Dd");
}

// A freshly drawn annotation (the list's last, without attributes) takes the values of
// the attribute form, wherever the sort shows it; no other annotation is written.
TEST_F(TAnnotationDlgTest, NewAnnotationTakesTheFormValuesUnderAnySort) {
  vtest::TempDir dir;
  const std::string model = dir.File("modele.xml");
  ASSERT_TRUE(vtest::WriteFile(model,
                               "<attribut_annotation><attribut><nom>Observateur</nom>"
                               "<defaut>Jean</defaut></attribut></attribut_annotation>"));
  auto* form = panel.findChild<TAttribWidget*>();
  ASSERT_NE(form, nullptr);
  vtest::AnswerNextDialog([model](QDialog* dialog) {
    qobject_cast<QFileDialog*>(dialog)->selectFile(QString::fromStdString(model));
    dialog->accept();
  });
  form->BrowseFile();

  Fill({"Bb", "Cc", "Aa"});
  SortBy(Column::ColName, Qt::DescendingOrder);
  ASSERT_EQ(Shown(), "Cc,Bb,Aa");
  XAnnotation* drawn = Add(XAnnotationPolygon, "Dd");
  drawn->WriteAttributes({});
  view.UpdateAnnotations();  // the view reports the new annotation
  ASSERT_EQ(Shown(), "Dd,Cc,Bb,Aa");
  Strings values;
  drawn->ReadAttributes(values);
  EXPECT_EQ(values, (Strings{"Observateur", "Jean"}));
  for (const char* name : {"Aa", "Bb", "Cc"}) {
    Named(name)->ReadAttributes(values);
    EXPECT_EQ(values, (Strings{"Id", name})) << name;
  }
  // An annotation that has attributes already is not written again.
  Named("Dd")->WriteAttributes({"Observateur", "Marie"});
  view.UpdateAnnotations();
  Named("Dd")->ReadAttributes(values);
  EXPECT_EQ(values, (Strings{"Observateur", "Marie"}));
}

TEST_F(TAnnotationDlgTest, UpdateShowsTheRowOfTheObject) {
  Fill({"Aa", "Bb"});
  XAnnotation* b = Named("Bb");
  b->Repres()->size = 13;
  b->WriteAttributes({"Observateur", "Paul"});
  panel.Update(b);
  EXPECT_EQ(tree->currentIndex().data(Qt::UserRole).value<XAnnotation*>(), b);
  EXPECT_EQ(panel.findChild<QSlider*>(QStringLiteral("width"))->value(), 13);
  vtest::FakeVector other(XGeoVectorPoly2D, {{0., 0.}, {1., 1.}});
  panel.Update(&other);
  panel.Update(nullptr);
  EXPECT_EQ(tree->currentIndex().data(Qt::UserRole).value<XAnnotation*>(), b);
}

TEST(TAnnotationDlgBareTest, NoListDoesNothing) {
  TAnnotationDlg panel;
  panel.SetAnnotations(nullptr);
  panel.UpdateAnnotation();
  panel.GoFront();
  panel.Delete();
  Strings values{"a", "b"};
  panel.UpdateAttribut(&values);
  XGeoRepres r;
  panel.UpdateRepres(&r);
  TAnnotationItemModel model(nullptr, nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.data(model.index(0, 2), Qt::DisplayRole).isValid());
  std::vector<XAnnotation*> list;
  TAnnotationItemModel empty(&list, nullptr);
  EXPECT_FALSE(empty.data(empty.index(3, 2), Qt::DisplayRole).isValid());  // beyond the list
}

// The table of three annotations, one without fill, kept as an artefact: its headers,
// the line colour 3 px inside each "Stylo" cell, and "X" on white for no fill.
TEST_F(TAnnotationDlgTest, TableIsGrabbedAsArtifact) {
  Fill({"Route", "Lac", "Champ"});
  const int32_t pens[] = {0xC80A0A, 0x0A64C8, 0x208020};
  const int32_t fills[] = {0xFFE080, -1, 0x80FF80};
  for (size_t i = 0; i < 3; i++) {
    view.Annotations()[i]->Repres()->color = pens[i];
    view.Annotations()[i]->Repres()->fill_color = fills[i];
    view.Annotations()[i]->Repres()->transparency = uint8_t(10 * i);
  }
  panel.SetAnnotations(&view.Annotations());
  panel.resize(520, 700);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

  const char* headers[] = {"", "", "Nom", "Ep.", "Stylo", "Fond", "Trans", "Ordre"};
  for (int section = 0; section < 8; section++)
    EXPECT_EQ(proxy->headerData(section, Qt::Horizontal).toString(),
              QString::fromLatin1(headers[section]));
  EXPECT_FALSE(proxy->headerData(2, Qt::Vertical).isValid());
  EXPECT_EQ(tree->columnWidth(2), 150);
  EXPECT_EQ(tree->columnWidth(6), 40);

  EXPECT_TRUE(vtest::SaveArtifact(panel.grab().toImage(), "annotation_panel"));
  const QImage image = tree->viewport()->grab().toImage();
  for (size_t i = 0; i < 3; i++) {
    XAnnotation* a = view.Annotations()[i];
    const QRect pen = tree->visualRect(Cell(a, Column::ColPen));
    EXPECT_EQ(image.pixel(pen.left() + 3, pen.center().y()),
              QColor(pens[i] >> 16, (pens[i] >> 8) & 255, pens[i] & 255).rgb())
        << i;
    EXPECT_EQ(Cell(a, Column::ColTransparency).data().toString(),
              QStringLiteral("%1%").arg(10 * i));
    EXPECT_EQ(Cell(a, Column::ColSize).data(Qt::TextAlignmentRole).toInt(), 132);
  }
  XAnnotation* lake = Named("Lac");
  const QModelIndex fill = Cell(lake, Column::ColFill);
  EXPECT_EQ(fill.data().toString(), QStringLiteral("X"));
  EXPECT_EQ(Cell(Named("Route"), Column::ColFill).data().toString(), QString());
  const QRect cell = tree->visualRect(fill);
  EXPECT_EQ(image.pixel(cell.left() + 3, cell.center().y()), qRgb(255, 255, 255));
  const QRect ink = vtest::LitBox(image.copy(cell.adjusted(1, 1, -1, -1)));
  EXPECT_FALSE(ink.isEmpty());  // the "X"
  EXPECT_NEAR(ink.center().x(), cell.width() / 2, 4);
}
