// A form for the attributes of an object as name/value pairs. Its fields come from an
// XML model file chosen by the user: one row per field, a label and a free text, an
// integer or a list of allowed values. The form hands its content out as one flat
// list (name, value, name, value ...) and can show such a list.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "TViewMetaTypes.h"

class QGridLayout;
class QLineEdit;

class TAttribWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TAttribWidget(QWidget* parent);

  // Shows the values of a flat name/value list in the rows whose names it holds (a
  // later pair wins); other rows keep what they show. Announces nothing.
  void SetAttribut(const std::vector<std::string>* list);

 public slots:
  // Asks for a model file and rebuilds the field rows from it; a cancelled dialog or
  // an unreadable file changes nothing.
  void BrowseFile();
  // Rebuilds the flat list from the rows (texts as Latin-1) and announces it.
  void UpdateAttribut();

 signals:
  // The form's list, valid until the next announcement or the form's destruction.
  void sgUpdateAttribut(std::vector<std::string>* list);

 private:
  void RemoveRows();

  QLineEdit* m_Path = nullptr;
  std::vector<std::string> m_Attributes;
  QGridLayout* m_Grid = nullptr;
};
