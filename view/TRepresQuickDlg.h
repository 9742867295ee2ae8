// The modal dialog that edits one representation in place: the style editor above
// "Annuler" and "OK". It works on a copy and writes it into the given representation
// only when "OK" is pressed; "Annuler", Escape and closing the window leave it as it
// was.
#pragma once

#include <QDialog>

#include "TViewMetaTypes.h"

class TRepresWidget;

class TRepresQuickDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TRepresQuickDlg(QWidget* parent);

  // Edits the target, which must outlive the dialog; the window title is its name.
  void SetRepres(XGeoRepres* target);

 public slots:
  // Takes a style announced by the editor, keeping the target's name and ownership.
  void UpdateRepres(XGeoRepres* repres);
  // "OK": writes the edited style into the target and accepts.
  void Compute();

 private:
  // Copies the style of the source, keeping the name and the owned-by-object flag of
  // the target: who deletes a representation is the opener's business (it marks the
  // copies it hands to objects), never the editor's.
  void TakeStyle(const XGeoRepres& source, XGeoRepres& dest) const;

  TRepresWidget* m_Editor = nullptr;
  XGeoRepres* m_Target = nullptr;
  XGeoRepres m_Repres;
};
