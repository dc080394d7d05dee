#pragma once
// Help by topic number: each topic is a page built into the program (":/help/topic-N.html"),
// shown in one small viewer window with the list of topics beside it. Windows pass the
// number of their topic (their help context).

#include <QDialog>
#include <QList>

class QListWidget;
class QTextBrowser;
class QUrl;

namespace HelpContext {
inline constexpr int MainWindow = 1;
inline constexpr int NewEvent = 2;
inline constexpr int Races = 3;
inline constexpr int OpenDialog = 5;
inline constexpr int SaveAsDialog = 6;
inline constexpr int DeleteRace = 14;
inline constexpr int AssignStart = 35;
inline constexpr int PurgeRacers = 38;
inline constexpr int MarkLosers = 44;
}  // namespace HelpContext

// The topics built in, in number order.
QList<int> HelpTopicNumbers();
bool HelpTopicExists(int topic);

class THelpViewer : public QDialog {
  Q_OBJECT
 public:
  explicit THelpViewer(QWidget* parent = nullptr);
  // Shows a topic; false (and nothing changes) when there is no such topic.
  bool ShowTopic(int topic);
  int CurrentTopic() const { return fTopic; }
  QTextBrowser* Browser() const { return fBrowser; }

 private:
  void SourceChanged(const QUrl& url);
  void SelectInContents();

  QListWidget* fContents;
  QTextBrowser* fBrowser;
  int fTopic = 0;
};

// Shows a topic in the program's help window (made on first use, a child of parent's window).
// A topic that does not exist is reported to the operator.
void ShowHelpTopic(QWidget* parent, int topic);
// The help window, when one has been made.
THelpViewer* CurrentHelpViewer();
