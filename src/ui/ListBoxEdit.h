#pragma once
// An edit with a filtered drop-down list, for names of officials and racers: once the typed
// text is MinMatch characters long the list shows the items that begin with it (ignoring
// case), at most DropDownCnt rows, the first one preselected. Up, Down, Page Up and Page Down
// move the selection, Enter takes it, Escape closes. Text set by the program never opens the
// list. The keyboard focus stays in the edit throughout.

#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <optional>

enum TListBoxState { lbsUp, lbsDown, lbsDropping, lbsRising };

class TListBoxEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TListBoxEdit(QWidget* parent = nullptr);
  ~TListBoxEdit() override;

  // All items (matched ignoring case).
  const QStringList& Items() const { return fItems; }
  void SetItems(const QStringList& items);

  // Characters needed before the list opens (-1: never, the default).
  int MinMatch() const { return fMinMatch; }
  void SetMinMatch(int minMatch) { fMinMatch = minMatch; }
  // Visible rows of the list (8 by default).
  int DropDownCnt() const { return fDropDownCnt; }
  void SetDropDownCnt(int count);
  bool DropEnabled() const { return fDropEnabled; }
  void SetDropEnabled(bool enabled);
  // Font of the list (the edit's own unless set).
  void SetDropDownFont(const QFont& font);

  // The filter ("text*") and the items that pass it.
  const QString& Filter() const { return fFilter; }
  const QStringList& FilteredList() const { return fFilteredList; }
  // The selected row of the open list (-1: none).
  int FilterIndex() const { return fCurIndex; }
  void SetFilterIndex(int index);

  bool DroppedDown() const { return fState == lbsDown; }
  void SetDroppedDown(bool down);
  TListBoxState DropState() const { return fState; }
  QListWidget* DropDown() const { return fDropDown; }

  // Sets the text as the program, without filtering or opening the list.
  void SetTextQuietly(const QString& text);

 signals:
  // The list has just opened.
  void DropDownOpened();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TextEdited(const QString& text);
  void RebuildFilter(const QString& text);
  void ShowList();
  void HideList();
  void Take(int index);

  int fCurIndex = -1;
  QPointer<QListWidget> fDropDown;
  int fDropDownCnt = 8;
  std::optional<QFont> fDropDownFont;
  bool fDropEnabled = true;
  QString fFilter;
  QStringList fFilteredList;
  bool fIgnoreChange = false;
  QStringList fItems;
  int fMinMatch = -1;
  TListBoxState fState = lbsUp;
  QPointer<QWidget> fWatchedWindow;
};
