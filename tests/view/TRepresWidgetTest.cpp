// The style editor: what it shows for a loaded representation, what it announces after
// one change of a control, its colour dialogs and its item icons.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <string>

#include "DialogAnswer.h"
#include "TRepresWidget.h"
#include "TestArtifacts.h"
#include "ViewTestTools.h"
#include "XGeoRepres.h"

namespace {

template <class T>
T* Control(TRepresWidget& widget, const char* name) {
  T* control = widget.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  return control;
}

uint32_t Symbol(uint32_t align, uint32_t line, uint32_t fill, uint32_t cell) {
  return (align << 24) | (line << 16) | (fill << 8) | cell;
}

// A style with every field set to a value that the editor shows as it is.
XGeoRepres BaseStyle() {
  XGeoRepres r;
  r.name = "Chemins";
  r.font = "DejaVu Serif";
  r.color = 0x123456;
  r.fill_color = 0x654321;
  r.symbol = Symbol(2, 3, 4, 65);
  r.zorder = 7;
  r.size = 3;
  r.font_size = 10;
  r.transparency = 30;
  r.owned = true;
  r.min_scale = 1000;
  r.max_scale = 50000;
  return r;
}

// Every field, the owned flag included.
void ExpectSame(const XGeoRepres& got, const XGeoRepres& want, const char* what) {
  EXPECT_EQ(got.name, want.name) << what;
  EXPECT_EQ(got.font, want.font) << what;
  EXPECT_EQ(got.color, want.color) << what;
  EXPECT_EQ(got.fill_color, want.fill_color) << what;
  EXPECT_EQ(got.symbol, want.symbol) << std::hex << what;
  EXPECT_EQ(got.zorder, want.zorder) << what;
  EXPECT_EQ(got.size, want.size) << what;
  EXPECT_EQ(got.font_size, want.font_size) << what;
  EXPECT_EQ(got.transparency, want.transparency) << what;
  EXPECT_EQ(got.owned, want.owned) << what;
  EXPECT_EQ(got.min_scale, want.min_scale) << what;
  EXPECT_EQ(got.max_scale, want.max_scale) << what;
}

void PickLineType(TRepresWidget& w, int code) {
  Control<QComboBox>(w, "lineType")->setCurrentIndex(code);
}

// Moves a slider handle as a drag does: pressed, moved, released.
void DragSlider(QSlider* slider, int value) {
  slider->setSliderDown(true);
  slider->setValue(value);
  slider->setSliderDown(false);
}

QImage ItemIcon(QComboBox* box, int item) {
  return box->itemIcon(item).pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Each case loads a variant of the base style, changes one control and compares the one
// announcement with the expected style: the base with the case's edits, carrying the
// name and owned flag of the default representation the widget was built from.
TEST(TRepresWidgetTest, OneChangeAnnouncesOnceWithEveryFieldRebuilt) {
  struct Case {
    const char* what;
    std::function<void(XGeoRepres&)> load;
    std::function<void(TRepresWidget&)> change;  // may also check what the boxes show
    std::function<void(XGeoRepres&)> expect;
  };
  const Case cases[] = {
      {"line type", [](XGeoRepres&) {}, [](TRepresWidget& w) { PickLineType(w, 9); },
       [](XGeoRepres& r) { r.symbol = Symbol(2, 9, 4, 65); }},
      {"no fill with fill byte 5",
       [](XGeoRepres& r) { r.fill_color = -1, r.symbol = Symbol(2, 3, 5, 65); },
       [](TRepresWidget& w) {
         EXPECT_EQ(Control<QComboBox>(w, "fillType")->currentIndex(), 0);
         PickLineType(w, 1);
       },
       [](XGeoRepres& r) { r.fill_color = -1, r.symbol = Symbol(2, 1, 0, 65); }},
      {"fill colour with fill byte 0",
       [](XGeoRepres& r) { r.fill_color = 0x00FF00, r.symbol = Symbol(2, 3, 0, 65); },
       [](TRepresWidget& w) { PickLineType(w, 1); },
       [](XGeoRepres& r) { r.fill_color = 0x00FF00, r.symbol = Symbol(2, 1, 1, 65); }},
      {"symbol 65 is item 33", [](XGeoRepres&) {},
       [](TRepresWidget& w) {
         EXPECT_EQ(Control<QComboBox>(w, "symbol")->currentIndex(), 33);
         PickLineType(w, 1);
       },
       [](XGeoRepres& r) { r.symbol = Symbol(2, 1, 4, 65); }},
      {"symbol byte 1 has no item", [](XGeoRepres& r) { r.symbol = Symbol(2, 3, 4, 1); },
       [](TRepresWidget& w) {
         EXPECT_EQ(Control<QComboBox>(w, "symbol")->currentIndex(), -1);
         PickLineType(w, 1);
       },
       [](XGeoRepres& r) { r.symbol = Symbol(2, 1, 4, 0); }},
      {"symbol byte 31 has no item", [](XGeoRepres& r) { r.symbol = Symbol(2, 3, 4, 31); },
       [](TRepresWidget& w) {
         EXPECT_EQ(Control<QComboBox>(w, "symbol")->currentIndex(), -1);
         PickLineType(w, 1);
       },
       [](XGeoRepres& r) { r.symbol = Symbol(2, 1, 4, 0); }},
      {"symbol byte 32 is item 0", [](XGeoRepres& r) { r.symbol = Symbol(2, 3, 4, 32); },
       [](TRepresWidget& w) {
         EXPECT_EQ(Control<QComboBox>(w, "symbol")->currentIndex(), 0);
         PickLineType(w, 1);
       },
       [](XGeoRepres& r) { r.symbol = Symbol(2, 1, 4, 0); }},
      {"line type 25 has no item", [](XGeoRepres& r) { r.symbol = Symbol(2, 25, 4, 65); },
       [](TRepresWidget& w) {
         EXPECT_EQ(Control<QComboBox>(w, "lineType")->currentIndex(), -1);
         Control<QComboBox>(w, "alignment")->setCurrentIndex(5);
       },
       [](XGeoRepres& r) { r.symbol = Symbol(5, 255, 4, 65); }},
      {"fill type 40 has no item", [](XGeoRepres& r) { r.symbol = Symbol(2, 3, 40, 65); },
       [](TRepresWidget& w) {
         EXPECT_EQ(Control<QComboBox>(w, "fillType")->currentIndex(), -1);
         PickLineType(w, 1);
       },
       [](XGeoRepres& r) { r.symbol = Symbol(2, 1, 255, 65); }},  // fill colour kept
      {"values beyond the controls' ranges",
       [](XGeoRepres& r) {
         r.size = 25, r.font_size = 4, r.min_scale = 2000000, r.max_scale = 4000000000u;
       },
       [](TRepresWidget& w) { PickLineType(w, 1); },
       [](XGeoRepres& r) {
         r.size = 20, r.font_size = 6, r.min_scale = 1000000, r.max_scale = 1000000;
         r.symbol = Symbol(2, 1, 4, 65);
       }},
      {"no pen after a transparency drag", [](XGeoRepres& r) { r.color = -1; },
       [](TRepresWidget& w) { DragSlider(Control<QSlider>(w, "transparency"), 55); },
       [](XGeoRepres& r) { r.color = -1, r.transparency = 55; }},
      {"width drag", [](XGeoRepres&) {},
       [](TRepresWidget& w) { DragSlider(Control<QSlider>(w, "width"), 12); },
       [](XGeoRepres& r) { r.size = 12; }},
      {"font size step", [](XGeoRepres&) {},
       [](TRepresWidget& w) { Control<QSpinBox>(w, "fontSize")->stepUp(); },
       [](XGeoRepres& r) { r.font_size = 11; }},
      {"maximum scale step", [](XGeoRepres&) {},
       [](TRepresWidget& w) { Control<QSpinBox>(w, "maxScale")->stepUp(); },
       [](XGeoRepres& r) { r.max_scale = 51000; }},
  };
  for (const Case& c : cases) {
    vtest::DefaultRepres keep;
    XGeoRepres::Default.name = "Modèle";
    XGeoRepres::Default.owned = false;
    TRepresWidget widget;
    QSignalSpy spy(&widget, &TRepresWidget::sgUpdateRepres);
    XGeoRepres loaded = BaseStyle();
    c.load(loaded);
    widget.SetRepres(&loaded);
    EXPECT_EQ(spy.count(), 0) << c.what;
    c.change(widget);
    ASSERT_EQ(spy.count(), 1) << c.what;
    XGeoRepres want = BaseStyle();
    want.name = "Modèle";
    want.owned = false;
    c.expect(want);
    ExpectSame(*spy.at(0).at(0).value<XGeoRepres*>(), want, c.what);
    EXPECT_EQ(loaded.name, "Chemins") << c.what;  // the loaded style is never written
  }
}

// An accepted colour is announced at once and shown in the button; a cancelled dialog
// announces nothing. A colour chosen for a style without fill leaves it without fill.
TEST(TRepresWidgetTest, ColourDialogs) {
  struct Case {
    const char* button;
    const char* title;
    bool accept;
    int32_t fill;
    int32_t wantColor, wantFill;
  } cases[] = {
      {"penColor", "Couleur de stylo", true, 0x654321, 0xC80A0A, 0x654321},
      {"penColor", "Couleur de stylo", false, 0x654321, 0, 0},
      {"fillColor", "Couleur de fond", true, 0x654321, -1, 0xC80A0A},
      {"fillColor", "Couleur de fond", true, -1, -1, -1},
      {"fillColor", "Couleur de fond", false, 0x654321, 0, 0},
  };
  for (const auto& c : cases) {
    TRepresWidget widget;
    QSignalSpy spy(&widget, &TRepresWidget::sgUpdateRepres);
    XGeoRepres loaded = BaseStyle();
    loaded.color = -1;  // a pen the dialog gives back
    loaded.fill_color = c.fill;
    widget.SetRepres(&loaded);
    auto seen = vtest::AnswerNextDialog([&c](QDialog* dialog) {
      auto* colours = qobject_cast<QColorDialog*>(dialog);
      ASSERT_NE(colours, nullptr);
      colours->setCurrentColor(QColor(200, 10, 10));
      c.accept ? dialog->accept() : dialog->reject();
    });
    QTest::mouseClick(Control<QPushButton>(widget, c.button), Qt::LeftButton);
    EXPECT_TRUE(seen->shown) << c.button;
    EXPECT_EQ(seen->title, QString::fromUtf8(c.title));
    if (!c.accept) {
      EXPECT_EQ(spy.count(), 0) << c.button;
      continue;
    }
    ASSERT_EQ(spy.count(), 1) << c.button;
    const XGeoRepres* r = spy.at(0).at(0).value<XGeoRepres*>();
    EXPECT_EQ(r->color, c.wantColor) << c.button;
    EXPECT_EQ(r->fill_color, c.wantFill) << c.button;
    const QImage swatch = Control<QPushButton>(widget, c.button)->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(swatch.pixel(8, 8) & 0xFFFFFF, 0xC80A0Au) << c.button;
  }
}

// The representation panel calls the colour slots itself; with the pen dialog accepted
// a style without pen gets its first pen colour.
TEST(TRepresWidgetTest, NoPenLoadsAsWhiteSwatchAndStaysWithoutPen) {
  TRepresWidget widget;
  QSignalSpy spy(&widget, &TRepresWidget::sgUpdateRepres);
  XGeoRepres loaded = BaseStyle();
  loaded.color = -1;
  widget.SetRepres(&loaded);
  const QImage swatch = Control<QPushButton>(widget, "penColor")->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(swatch.pixel(8, 8) & 0xFFFFFF, 0xFFFFFFu);
  Control<QComboBox>(widget, "fillType")->setCurrentIndex(2);
  Control<QComboBox>(widget, "symbol")->setCurrentIndex(0);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(1).at(0).value<XGeoRepres*>()->color, -1);
  vtest::AnswerNextDialog([](QDialog* dialog) {
    qobject_cast<QColorDialog*>(dialog)->setCurrentColor(QColor(1, 2, 3));
    dialog->accept();
  });
  widget.SetPenColor();
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy.at(2).at(0).value<XGeoRepres*>()->color, 0x010203);
  // A style loaded afterwards with a pen keeps it; one without gets none again.
  loaded.color = 0x00FF00;
  widget.SetRepres(&loaded);
  PickLineType(widget, 2);
  EXPECT_EQ(spy.at(3).at(0).value<XGeoRepres*>()->color, 0x00FF00);
  loaded.color = -1;
  widget.SetRepres(&loaded);
  PickLineType(widget, 4);
  EXPECT_EQ(spy.at(4).at(0).value<XGeoRepres*>()->color, -1);
}

// Fill icons 0 (nothing), 1 (solid) and 15 (an 8 x 8 pattern tiled from the corner) are
// exact, red on white.
TEST(TRepresWidgetTest, FillTypeIconsAreExact) {
  static const uint8_t rows15[8] = {0x00, 0x00, 0x18, 0x24, 0x24, 0x18, 0x00, 0x00};
  TRepresWidget widget;
  QComboBox* fill = Control<QComboBox>(widget, "fillType");
  ASSERT_EQ(fill->count(), 36);
  EXPECT_EQ(Control<QComboBox>(widget, "lineType")->count(), 20);
  EXPECT_EQ(Control<QComboBox>(widget, "alignment")->count(), 9);
  EXPECT_EQ(Control<QComboBox>(widget, "symbol")->count(), 224);
  EXPECT_EQ(Control<QComboBox>(widget, "symbol")->itemText(33), QStringLiteral("A"));
  EXPECT_EQ(fill->itemData(15).toInt(), 15);
  const QImage none = ItemIcon(fill, 0), solid = ItemIcon(fill, 1), pattern = ItemIcon(fill, 15);
  ASSERT_EQ(none.size(), QSize(32, 32));
  int wrong = 0;
  for (int y = 0; y < 32; y++) {
    for (int x = 0; x < 32; x++) {
      const bool set = (rows15[y % 8] >> (7 - x % 8)) & 1;
      wrong += none.pixel(x, y) != qRgb(255, 255, 255);
      wrong += solid.pixel(x, y) != qRgb(255, 0, 0);
      wrong += pattern.pixel(x, y) != (set ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The line icons draw their marks where the codes say (arrow at the right end, circles
// below the line), and alignment 0 puts its letter to the upper right of the dot.
TEST(TRepresWidgetTest, LineAndAlignmentIconsShowTheirMarks) {
  TRepresWidget widget;
  auto red = [](const QImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        n += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100;
    return n;
  };
  QComboBox* line = Control<QComboBox>(widget, "lineType");
  const QImage plain = ItemIcon(line, 0), arrow = ItemIcon(line, 12), below = ItemIcon(line, 19);
  EXPECT_GT(red(plain, 1, 14, 31, 16), 20);
  EXPECT_EQ(red(plain, 24, 9, 31, 12), 0);
  EXPECT_GT(red(arrow, 24, 9, 31, 12), 0);  // upper arm of the head at the right end
  EXPECT_GT(red(below, 8, 19, 12, 24), 0);  // circle below the line
  EXPECT_EQ(red(plain, 8, 19, 12, 24), 0);
  QComboBox* align = Control<QComboBox>(widget, "alignment");
  const QImage upperRight = ItemIcon(align, 0), dotOnly = ItemIcon(align, 8);
  EXPECT_GT(red(dotOnly, 14, 14, 17, 17), 0);
  EXPECT_EQ(red(dotOnly, 0, 0, 31, 12), 0);
  EXPECT_GT(red(upperRight, 17, 0, 31, 13), 0);  // "a" around (22, 8)
  EXPECT_EQ(red(upperRight, 0, 20, 31, 31), 0);
}

TEST(TRepresWidgetTest, LoadedWidgetIsGrabbedAsArtifact) {
  TRepresWidget widget;
  XGeoRepres loaded = BaseStyle();
  widget.SetRepres(&loaded);
  widget.resize(widget.sizeHint());
  const QImage image = widget.grab().toImage();
  EXPECT_FALSE(image.isNull());
  EXPECT_TRUE(vtest::SaveArtifact(image, "repres_widget"));
}

// Style files keep the family the representation held ("Arial" for an empty field),
// not the local substitute that the font box shows for it, unless the user picks a
// font in the box. Each case loads a style with another font first, so that the box
// really moves to the substitute.
TEST(TRepresWidgetTest, FontFieldKeepsTheLoadedFamily) {
  struct Case {
    const char* font;
    const char* picked;  // chosen in the box after loading, or null
    const char* want;
  } cases[] = {
      {"", nullptr, "Arial"},
      {"Arial", nullptr, "Arial"},
      {"Times New Roman", nullptr, "Times New Roman"},
      {"", "DejaVu Sans Mono", "DejaVu Sans Mono"},
  };
  for (const Case& c : cases) {
    TRepresWidget widget;
    QSignalSpy spy(&widget, &TRepresWidget::sgUpdateRepres);
    XGeoRepres other = BaseStyle();
    widget.SetRepres(&other);
    XGeoRepres loaded = BaseStyle();
    loaded.font = c.font;
    widget.SetRepres(&loaded);
    if (c.picked)
      Control<QFontComboBox>(widget, "font")->setCurrentFont(QFont(QString::fromLatin1(c.picked)));
    else
      PickLineType(widget, 1);
    ASSERT_EQ(spy.count(), 1) << c.font;
    EXPECT_EQ(spy.at(0).at(0).value<XGeoRepres*>()->font, c.want) << c.font;
  }
}
