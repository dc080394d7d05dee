/*
 * Finds the help pages built into the program's resources under ":/help" by their "topic-N.html"
 * names and shows them in one dialog: a contents list of page titles beside a text browser.
 * THelpViewer::ShowTopic points the browser at a page. SourceChanged keeps fTopic and the list's
 * selection in step when a link inside a page leads to another topic. A single viewer is shared
 * through the guarded pointer gViewer; ShowHelpTopic makes it on first use and makes it again
 * after it has been deleted.
 */
#include "app/HelpViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

#include "app/AppIcons.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "ui/MessageBoxPrompt.h"

namespace {

// Resource path of a topic page; for example, 5 gives ":/help/topic-5.html". ShowTopic puts "qrc"
// in front of it to form the URL "qrc:/help/topic-5.html".
QString TopicPath(int topic) {
  return QStringLiteral(":/help/topic-%1.html").arg(topic);
}

// The number of a topic page's file name ("topic-5.html"); 0 for anything else.
int TopicOfName(const QString& name) {
  // The pattern is compiled once and reused by every call. "topic-12.html" gives 12; names such as
  // "index.html" or "topic-.html" give 0.
  static const QRegularExpression re(QStringLiteral("^topic-(\\d+)\\.html$"));
  const auto m = re.match(name);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Reads the whole page as UTF-8 and takes the trimmed text of the first <title> element; the match
// ignores case and stops at the nearest closing tag. An unreadable page or one without a title
// gives an empty text, and its contents entry is then blank.
QString TopicTitle(int topic) {
  QFile f(TopicPath(topic));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                     QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(QString::fromUtf8(f.readAll()));
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The pointer turns null when the viewer is destroyed, so ShowHelpTopic builds a new one instead
// of using a dangling window.
QPointer<THelpViewer> gViewer;

}  // namespace

// The directory listing orders names as text, so "topic-10.html" comes before "topic-2.html";
// sorting the parsed numbers restores numeric order (2 before 10). Files that do not match the
// naming pattern give 0 and are left out.
QList<int> HelpTopicNumbers() {
  QList<int> topics;
  for (const QString& name : QDir(QStringLiteral(":/help")).entryList(QDir::Files)) {
    if (const int t = TopicOfName(name); t > 0) topics << t;
  }
  std::sort(topics.begin(), topics.end());
  return topics;
}

// The check of topic > 0 matters because 0 is both TopicOfName's "no topic" answer and fTopic's
// starting value.
bool HelpTopicExists(int topic) {
  return topic > 0 && QFile::exists(TopicPath(topic));
}

THelpViewer::THelpViewer(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HelpViewer"));
  setWindowTitle(MsgText(TMsg::MwHelpCaption));
  setWindowIcon(AppIcon(TAppIcon::Help));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

  fContents = new QListWidget(this);
  fContents->setObjectName(QStringLiteral("Contents"));
  // Each entry stores its topic number under Qt::UserRole. The selection handler below and
  // SelectInContents find topics by that number, not by row.
  for (int t : HelpTopicNumbers()) {
    auto* item = new QListWidgetItem(TopicTitle(t), fContents);
    item->setData(Qt::UserRole, t);
  }
  fBrowser = new QTextBrowser(this);
  fBrowser->setObjectName(QStringLiteral("Browser"));
  fBrowser->setOpenExternalLinks(true);
  fBrowser->document()->setDocumentMargin(14);

  auto* split = new QSplitter(this);
  split->addWidget(fContents);
  split->addWidget(fBrowser);
  split->setStretchFactor(1, 1);
  split->setSizes({190, 520});
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(split);
  resize(760, 540);

  // The item can be null when the list has no current entry, so it is checked before its topic is
  // read.
  connect(fContents, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) ShowTopic(item->data(Qt::UserRole).toInt());
  });
  // setSource in ShowTopic also emits this signal, so SourceChanged runs both for topics chosen by
  // program or list and for links followed in a page.
  connect(fBrowser, &QTextBrowser::sourceChanged, this, &THelpViewer::SourceChanged);
}

bool THelpViewer::ShowTopic(int topic) {
  if (!HelpTopicExists(topic)) return false;
  // A repeated request for the topic already shown leaves the browser untouched, so it is not
  // reloaded.
  if (topic != fTopic) fBrowser->setSource(QUrl(QStringLiteral("qrc") + TopicPath(topic)));
  fTopic = topic;
  SelectInContents();
  return true;
}

void THelpViewer::SourceChanged(const QUrl& url) {
  // A link followed inside the viewer.
  if (const int topic = TopicOfName(QFileInfo(url.path()).fileName()); topic > 0) fTopic = topic;
  SelectInContents();
}

// Blocking the list's signals keeps setCurrentRow from raising currentItemChanged, which would
// call ShowTopic again from inside this selection.
void THelpViewer::SelectInContents() {
  for (int i = 0; i < fContents->count(); ++i) {
    if (fContents->item(i)->data(Qt::UserRole).toInt() != fTopic) continue;
    QSignalBlocker block(fContents);
    fContents->setCurrentRow(i);
  }
}

void ShowHelpTopic(QWidget* parent, int topic) {
  if (!HelpTopicExists(topic)) {
    MessageDlg(parent, TMsgType::Information, FormatMsg(TMsg::MwHelpTopicMissing, {topic}));
    return;
  }
  // The viewer's parent is the caller's top-level window rather than the calling control itself.
  if (!gViewer) gViewer = new THelpViewer(parent ? parent->window() : nullptr);
  gViewer->ShowTopic(topic);
  // The viewer is shown without a modal loop; raise and activateWindow bring an existing viewer to
  // the front when it is called again.
  gViewer->show();
  gViewer->raise();
  gViewer->activateWindow();
}

THelpViewer* CurrentHelpViewer() {
  return gViewer;
}
